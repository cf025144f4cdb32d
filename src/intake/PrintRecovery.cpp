// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/PrintRecovery.h"

#include "intake/AfterPrint.h"
#include "platform/Alerts.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace {
bool receivedWhole(const CupsJobs::Job& job) {
    return job.documents > 0 && !job.reasons.contains(QLatin1String("job-incoming"));
}

bool stillIncoming(const CupsJobs::Job& job) {
    return job.reasons.contains(QLatin1String("job-incoming"));
}
} // namespace

PrintRecovery::PrintRecovery(PrintJournal& journal, CupsJobs& jobs, AfterPrint& afterPrint,
                             const SettingsStore& settings, Alerts& alerts, QObject* parent)
    : QObject(parent), m_journal(journal), m_jobs(jobs), m_afterPrint(afterPrint),
      m_settings(settings), m_alerts(alerts) {}

PrintRecovery::Verdict PrintRecovery::verdict(const QString& submission,
                                              const QList<CupsJobs::Job>& jobs, int look) {
    QList<CupsJobs::Job> ours;
    if (!submission.isEmpty()) {
        std::copy_if(jobs.cbegin(), jobs.cend(), std::back_inserter(ours),
                     [&](const CupsJobs::Job& job) { return job.submission == submission; });
    }
    if (std::any_of(ours.cbegin(), ours.cend(), receivedWhole))
        return Verdict::HandedOver;
    const bool incoming = std::any_of(ours.cbegin(), ours.cend(), stillIncoming);
    if ((incoming && look < MaxLooks) || (ours.isEmpty() && look < LooksForMissingJob))
        return Verdict::Unsettled;
    return Verdict::NotReceived;
}

bool PrintRecovery::mayFinish(PrintOrigin origin, const QString& path, const QString& watchFolder,
                              const QString& stationFolder) {
    // The file's folder with links and ".." resolved: a path cannot step out of the folder. The
    // file itself may be a link; after-print removes the link, never what it points to.
    const QFileInfo file(path);
    const QString folder = QDir(file.absolutePath()).canonicalPath();
    if (folder.isEmpty() || file.fileName().isEmpty())
        return false;
    const QString canonical = folder + QLatin1Char('/') + file.fileName();
    switch (origin) {
    case PrintOrigin::WatchFolder: {
        const QString watched =
            watchFolder.trimmed().isEmpty() ? QString() : QDir(watchFolder).canonicalPath();
        return !watched.isEmpty() && watched != QLatin1String("/") &&
               canonical.startsWith(watched + QLatin1Char('/'));
    }
    case PrintOrigin::RemoteJob:
    case PrintOrigin::WebRequest:
        return AfterPrint::isDisposable(canonical);
    case PrintOrigin::Station:
        return AfterPrint::liesIn(canonical, stationFolder);
    case PrintOrigin::Dropped:
        // A dropped file may lie anywhere: no folder vouches for it.
        return false;
    }
    return false;
}

void PrintRecovery::start() {
    m_running = true;
    const QList<PrintJournal::Entry> entries = m_journal.load();
    if (!m_journal.setAside().isEmpty()) {
        m_alerts.show(
            m_journal.setAside() == m_journal.file()
                ? QStringLiteral("The print journal \"%1\" could not be read, and it stays as it "
                                 "is. Files that were on their way to the printer when Skelvane "
                                 "last stopped may print again.")
                      .arg(m_journal.setAside())
                : QStringLiteral("The print journal could not be read; it was kept as \"%1\". "
                                 "Files that were on their way to the printer when Skelvane last "
                                 "stopped may print again.")
                      .arg(m_journal.setAside()));
    }
    for (const PrintJournal::Entry& entry : entries) {
        // A file that is gone or changed since is done with, or new work; a file where
        // after-print may not act is not ours to touch.
        if (FileIdentity::of(entry.path) != entry.identity ||
            !mayFinish(entry.origin, entry.path, m_settings.watchLocation(),
                       m_afterPrint.stationFolder())) {
            m_journal.remove(entry.path);
            continue;
        }
        if (entry.stage == PrintJournal::Stage::HandedOver) {
            settle(entry, true);
        } else if (entry.submission.isEmpty()) {
            // An older version's entry, which only a job's name and time could match: no guess.
            // The file stays and is printed again rather than lost.
            settle(entry, false);
        } else {
            // Stopped between submitting and recording the hand-over: CUPS knows whether the
            // job was made and received its document.
            m_waiting[entry.queue].append(entry);
        }
    }
    const QStringList queues = m_waiting.keys();
    for (const QString& queue : queues)
        look(queue);
    // Told from the event loop, as after any look.
    QTimer::singleShot(0, this, &PrintRecovery::finishIfDone);
}

void PrintRecovery::look(const QString& queue) {
    ++m_looks[queue];
    m_jobs.jobs(queue, this, [this, queue](const std::optional<QList<CupsJobs::Job>>& jobs) {
        // Answered from the event loop even when the question could not be asked.
        QTimer::singleShot(0, this, [this, queue, jobs] { onJobs(queue, jobs); });
    });
}

void PrintRecovery::onJobs(const QString& queue, const std::optional<QList<CupsJobs::Job>>& jobs) {
    const int looks = m_looks.value(queue);
    QList<PrintJournal::Entry>& waiting = m_waiting[queue];
    QList<PrintJournal::Entry> unsettled;
    for (const PrintJournal::Entry& entry : std::as_const(waiting)) {
        if (!jobs) {
            // CUPS cannot be asked: ask again, and at the end print the file again rather than
            // lose it.
            if (looks < MaxLooks)
                unsettled.append(entry);
            else
                settle(entry, false);
            continue;
        }
        switch (verdict(entry.submission, *jobs, looks)) {
        case Verdict::HandedOver:
            settle(entry, true);
            break;
        case Verdict::Unsettled:
            unsettled.append(entry);
            break;
        case Verdict::NotReceived:
            // A job left half-received never prints; cancelled, it cannot print later either.
            for (const CupsJobs::Job& job : *jobs) {
                if (job.submission == entry.submission && stillIncoming(job))
                    m_jobs.cancel(job.id, this);
            }
            settle(entry, false);
            break;
        }
    }
    waiting = unsettled;
    if (waiting.isEmpty()) {
        m_waiting.remove(queue);
        finishIfDone();
        return;
    }
    QTimer::singleShot(LookAgainMs, this, [this, queue] { look(queue); });
}

void PrintRecovery::settle(const PrintJournal::Entry& entry, bool handedOver) {
    if (handedOver) {
        m_afterPrint.apply(entry.origin, entry.path, entry.identity);
        ++m_finished;
    }
    m_journal.remove(entry.path);
}

void PrintRecovery::finishIfDone() {
    if (!m_running || !m_waiting.isEmpty())
        return;
    m_running = false;
    Q_EMIT finished(m_finished);
}
