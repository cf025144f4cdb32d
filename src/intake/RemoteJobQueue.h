// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/JobParameters.h"
#include "intake/RemoteJob.h"

#include <QList>
#include <QObject>

class Alerts;
class DispatchQueue;
class Downloader;
class PrinterCatalog;

// The jobs of links that are still downloading, in the order they were added.
class RemoteJobQueue final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteJobQueue)
public:
    // `rules`: the time limits of every job's download.
    RemoteJobQueue(PrinterCatalog& catalog, DispatchQueue& queue, Downloader& downloader,
                   Alerts& alerts, const Download::Rules& rules = RemoteJob::DownloadRules,
                   QObject* parent = nullptr);

    // Makes a job from the parameters and starts it; it stays here while it downloads.
    void add(const JobParameters& parameters);

    const QList<RemoteJob*>& jobs() const { return m_jobs; }

    // Downloads running at once; a flood of links beyond this is refused, not queued without end.
    static constexpr qsizetype MaxDownloading = 64;

private:
    PrinterCatalog& m_catalog;
    DispatchQueue& m_queue;
    Downloader& m_downloader;
    Alerts& m_alerts;
    const Download::Rules m_rules;
    QList<RemoteJob*> m_jobs;
};
