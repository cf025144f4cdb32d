// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileItem.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Label files fetched from an address or given inline, kept as "DownloadedPrintJob…" files in a
// folder of the user's own (mode 0700) inside the temporary folder.
class DownloadFolder {
public:
    DownloadFolder();
    ~DownloadFolder();
    DownloadFolder(const DownloadFolder&) = delete;
    DownloadFolder& operator=(const DownloadFolder&) = delete;

    // The private folder, created (0700) when missing.
    QString path();

    // A new, empty file "DownloadedPrintJob.EXT", else "DownloadedPrintJobN.EXT" with the next
    // free N (counting on from the last file of that extension, without limit), created
    // exclusively so that no two downloads ever share a file. Null on failure.
    FileItem createFile(const QString& extension);

    // Writes `data` unchanged to a new file, the extension chosen by the content type.
    FileItem saveData(const QByteArray& data, const QString& contentType);
    // The extension saveData() gives a content type (any letter case): "zpl" for one it does
    // not know.
    static QString typeExtension(const QString& contentType);

    // The extension at the end of an address ("zpl" of "http://x/a.zpl?b=1" is not taken: only
    // the very end counts), or empty when there is none.
    static QString addressExtension(const QString& url);

private:
    QString m_folder;
    std::unique_ptr<QTemporaryDir> m_fallback;
    QHash<QString, qint64> m_nextNumber; // by extension
};
