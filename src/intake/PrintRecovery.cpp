// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/PrintRecovery.h"

#include "intake/AfterPrint.h"
#include "intake/PrintJournal.h"
#include "printers/CupsJobs.h"

#include <QHash>

PrintRecovery::PrintRecovery(PrintJournal& journal, CupsJobs& jobs, AfterPrint& afterPrint)
    : m_journal(journal), m_jobs(jobs), m_afterPrint(afterPrint) {}

int PrintRecovery::run() {
    int finished = 0;
    QHash<QString, std::optional<QList<CupsJobs::Job>>> jobsByQueue;
    const QList<PrintJournal::Entry> entries = m_journal.load();
    for (const PrintJournal::Entry& entry : entries) {
        // A file that is gone or changed since is done with, or new work.
        if (FileIdentity::of(entry.path) != entry.identity) {
            m_journal.remove(entry.path);
            continue;
        }
        bool handedOver = entry.stage == PrintJournal::Stage::HandedOver;
        if (!handedOver) {
            // Stopped between submitting and recording the hand-over: CUPS knows whether the
            // job was made.
            if (!jobsByQueue.contains(entry.queue))
                jobsByQueue.insert(entry.queue, m_jobs.jobs(entry.queue));
            const auto& jobs = jobsByQueue[entry.queue];
            if (jobs) {
                const QDateTime since = entry.submittedAt.addSecs(-ClockSlackSeconds);
                handedOver = std::any_of(jobs->cbegin(), jobs->cend(), [&](const auto& job) {
                    return job.name == entry.jobName && job.createdAt >= since;
                });
            }
        }
        if (handedOver) {
            m_afterPrint.apply(entry.origin, entry.path, entry.identity);
            ++finished;
        }
        m_journal.remove(entry.path);
    }
    return finished;
}
