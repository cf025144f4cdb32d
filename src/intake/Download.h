// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileItem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class DownloadFolder;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One transfer into a new file of the download folder, made by Downloader. Only a whole body
// counts: an address that is not http or https with a host, an HTTP status of 400 or more, an
// empty body, a body shorter than its Content-Length, a transfer error or a time-out fails the
// download and leaves no file behind. Deleting it aborts the transfer and removes an unfinished
// file.
class Download final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Download)
public:
    struct Rules {
        int idleTimeoutMs = 10000; // the longest wait for the next bytes
        int deadlineMs = 0;        // the whole transfer must end within this; 0: no limit
    };

    Download(QNetworkAccessManager& network, DownloadFolder& folder, const QString& address,
             const QString& extension, const Rules& rules, QObject* parent = nullptr);
    ~Download() override;

    // Starts the transfer. A failure found at once (an address that cannot be fetched, a file
    // that cannot be made) is reported before this returns.
    void start();

    // Label files are small; a server that sends more than this is not sending a label.
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;

Q_SIGNALS:
    // Once. `error` is empty when the transfer succeeded; a failure gives a null file.
    void finished(const FileItem& file, const QString& error);

private:
    void onReadyRead();
    void onFinished();
    void onDeadline();
    void fail(const QString& message);
    void complete(const QString& error);

    QNetworkAccessManager& m_network;
    DownloadFolder& m_folder;
    QString m_address;
    QString m_extension;
    Rules m_rules;
    FileItem m_item;
    QFile* m_file = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer* m_deadline = nullptr;
    qint64 m_received = 0;
    bool m_done = false;
};
