// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/RemoteJobQueue.h"

#include "intake/RemoteJob.h"
#include "platform/Alerts.h"

RemoteJobQueue::RemoteJobQueue(PrinterCatalog& catalog, DispatchQueue& queue,
                               Downloader& downloader, Alerts& alerts, const Download::Rules& rules,
                               QObject* parent)
    : QObject(parent), m_catalog(catalog), m_queue(queue), m_downloader(downloader),
      m_alerts(alerts), m_rules(rules) {}

void RemoteJobQueue::add(const JobParameters& parameters) {
    // Only jobs still held count towards the cap, so a 65th link arriving while 64 jobs are held
    // is refused with an alert and never started.
    if (m_jobs.size() >= MaxDownloading) {
        m_alerts.show(QStringLiteral("Error getting url: %1 downloads are already running; try "
                                     "again when they have finished.")
                          .arg(MaxDownloading));
        return;
    }
    auto* job =
        new RemoteJob(parameters, m_catalog, m_queue, m_downloader, m_alerts, m_rules, this);
    job->start();
    // A local-file job, or one that failed at once, is done before it could be stored; its
    // finished() was emitted before any connection, so it is deleted here.
    if (job->isDone()) {
        delete job;
        return;
    }
    m_jobs.append(job);
    connect(job, &RemoteJob::finished, this, [this, job] {
        m_jobs.removeAll(job);
        // deleteLater, because finished() is emitted from inside the job's own method.
        job->deleteLater();
    });
}
