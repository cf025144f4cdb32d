// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/FoundFile.h"
#include "intake/PrintOrigin.h"
#include "platform/FileItem.h"

#include <QList>

class SettingsStore;

// The printable files of what a dispatch was given, in printing order.
class FileGathering {
public:
    explicit FileGathering(const SettingsStore& settings);

    // The file itself, the direct children of a folder (with content detection) or, when
    // "skipincompatible" is on, every path below the folder whose name ends in a known
    // extension. PDFs only when the settings allow them or a remote job sent them.
    QList<FoundFile> gather(const FileItem& item, PrintOrigin origin) const;

private:
    bool pdfAllowed(PrintOrigin origin) const;
    QList<FoundFile> searchByExtension(const QString& folder, bool withPdf) const;
    QList<FoundFile> childrenWithContent(const QString& folder, PrintOrigin origin) const;

    const SettingsStore& m_settings;
};
