// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/DispatchResult.h"
#include "intake/Download.h"
#include "intake/JobParameters.h"
#include "platform/FileItem.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Alerts;
class DispatchQueue;
class Downloader;
class PrinterCatalog;

// Print work that names its file, from a link: a local file handed to the dispatch at once, or
// an address fetched from the event loop and handed over when the download has ended.
class RemoteJob final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteJob)
public:
    // Inactivity time-out of a download.
    static constexpr int DownloadTimeoutMs = 10000;
    // The whole download: a server that trickles a byte now and then would otherwise hold one
    // of the link slots for as long as it likes. A label takes a fraction of this.
    static constexpr int DownloadDeadlineMs = 60000;
    static constexpr Download::Rules DownloadRules{.idleTimeoutMs = DownloadTimeoutMs,
                                                   .deadlineMs = DownloadDeadlineMs};

    // `rules`: the time limits of the download; tests make them short.
    RemoteJob(const JobParameters& parameters, PrinterCatalog& catalog, DispatchQueue& queue,
              Downloader& downloader, Alerts& alerts, const Download::Rules& rules = DownloadRules,
              QObject* parent = nullptr);

    // Starts the work: a local-file job has been handed to the dispatch when this returns, an
    // address job has started its download.
    void start();

    QString address() const { return m_address; }
    FileItem file() const { return m_file; }
    QString notifyTitle() const { return m_notify; }
    QString sender() const { return m_sender; }
    QString printerName() const { return m_printer; }
    bool isDownloading() const { return m_download != nullptr && !m_done; }
    // Whether the job has nothing more to do (handed to the dispatch, or failed).
    bool isDone() const { return m_done; }

Q_SIGNALS:
    // Emitted once, when isDone() turns true.
    void finished();

private:
    void fetch();
    void onDownloaded(const FileItem& file, const QString& error);
    void printNow();
    // What the dispatch calls back when it is done with the job's file.
    std::function<void(const DispatchResult&)> pdfNotice() const;
    void finish();

    const JobParameters m_parameters;
    PrinterCatalog& m_catalog;
    DispatchQueue& m_queue;
    Downloader& m_downloader;
    Alerts& m_alerts;
    const Download::Rules m_rules;
    QString m_address;
    FileItem m_file;
    QString m_notify;
    QString m_sender;
    QString m_printer;
    QPointer<Download> m_download;
    bool m_done = false;
};
