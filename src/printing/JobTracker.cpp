// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/JobTracker.h"

#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "platform/ShellRunner.h"
#include "printing/JobCopyFolder.h"
#include "printing/LprCommand.h"
#include "printing/PlainCupsMessage.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
using State = TrackedJob::State;

bool mentionsAny(const QString& text, std::initializer_list<const char*> parts) {
    const QString lower = text.toLower();
    return std::any_of(parts.begin(), parts.end(),
                       [&lower](const char* part) { return lower.contains(QLatin1String(part)); });
}

using PlainCupsMessage::saysUnreachable;

bool hasReason(const QStringList& reasons, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&reasons](const char* name) {
        return reasons.contains(QLatin1String(name));
    });
}

bool failedToConvert(const CupsJobs::Job& job) {
    return hasReason(job.reasons, {"document-format-error", "document-unprintable-error",
                                   "job-completed-with-errors", "document-format-not-supported"}) ||
           mentionsAny(job.message, {"filter failed", "loadfilename failed", "unable to convert"});
}
} // namespace

JobTracker::JobTracker(CupsJobs& cups, ShellRunner& shell, Notifier& notifier,
                       const SettingsStore& settings, const Clock& clock, QString copyFolder,
                       QObject* parent)
    : QObject(parent), m_cups(cups), m_shell(shell), m_notifier(notifier), m_settings(settings),
      m_clock(clock), m_copyFolder(std::move(copyFolder)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &JobTracker::poll);
    // Copies are for this run's jobs only.
    JobCopyFolder::prepare(m_copyFolder);
}

JobTracker::Verdict JobTracker::classify(const CupsJobs::Job& job, const CupsJobs::Reading& reading,
                                         const QString& printer, qint64 ageMs) {
    const QString& state = job.state;
    if (state == QLatin1String("completed"))
        return {State::Printed, QStringLiteral("completed"), {}};
    if (state == QLatin1String("canceled") || state == QLatin1String("cancelled"))
        return {State::Cancelled, QStringLiteral("cancelled"), {}};
    if (state == QLatin1String("aborted")) {
        return {State::Failed, QStringLiteral("aborted"),
                failedToConvert(job) ? QStringLiteral("The file could not be converted")
                                     : QStringLiteral("The job was aborted")};
    }
    if (state == QLatin1String("pending-held"))
        return {State::Held, QStringLiteral("held"), QStringLiteral("The job is held")};
    if (state == QLatin1String("processing-stopped") && failedToConvert(job))
        return {State::Failed, QStringLiteral("stopped"),
                QStringLiteral("The file could not be converted")};
    if (reading.printerState == QLatin1String("stopped") ||
        state == QLatin1String("processing-stopped"))
        return {State::Waiting, QStringLiteral("stopped"), QStringLiteral("The queue is stopped")};
    const QString status = state == QLatin1String("processing") ? QStringLiteral("processing")
                                                                : QStringLiteral("pending");
    const bool unreachable =
        saysUnreachable(job.message) || saysUnreachable(reading.printerMessage) ||
        hasReason(reading.printerReasons, {"connecting-to-device", "offline-report", "timed-out"});
    if (ageMs >= UnreachableAfterMs && unreachable)
        return {State::Waiting, status,
                QStringLiteral("The printer '%1' cannot be reached").arg(printer)};
    return {State::Queued, status, {}};
}

int JobTracker::follow(const HandOver& handOver) {
    TrackedJob job;
    job.key = m_nextKey++;
    job.file = handOver.file;
    job.queue = handOver.queue;
    job.printer = handOver.printer;
    job.origin = handOver.origin;
    job.submittedAt = m_clock.now();
    job.submission = handOver.submission;
    job.copy = keepCopy(job.key, handOver.submitted);
    job.pdf = handOver.pdf;
    job.media = handOver.media;
    m_neededSerial.insert(job.key, m_serial.value(job.queue) + 1);
    m_floor.insert(job.key, m_highestId + 1);
    if (handOver.announcedLater)
        m_unannounced.insert(job.key);
    m_jobs.append(job);
    trim();
    pollSoon(0);
    Q_EMIT changed();
    return job.key;
}

void JobTracker::announced(const QList<int>& keys) {
    QHash<QString, QList<TrackedJob*>> problems;
    QList<TrackedJob*> backAgain;
    for (const int key : keys) {
        if (!m_unannounced.remove(key))
            continue;
        if (TrackedJob* job = find(key))
            noteChange(*job, problems, backAgain);
    }
    tellAll(problems, backAgain);
}

QString JobTracker::keepCopy(int key, const QString& path) const {
    if (m_copyFolder.isEmpty() || path.isEmpty())
        return {};
    // A folder per job keeps the file's name, so that printing again gives the job the same name.
    return JobCopyFolder::keep(m_copyFolder, key, path);
}

QList<TrackedJob> JobTracker::recent() const {
    QList<TrackedJob> jobs;
    for (auto it = m_jobs.crbegin(); it != m_jobs.crend() && jobs.size() < RecentCount; ++it)
        jobs.append(*it);
    return jobs;
}

std::optional<TrackedJob> JobTracker::job(int key) const {
    for (const TrackedJob& job : m_jobs) {
        if (job.key == key)
            return job;
    }
    return std::nullopt;
}

TrackedJob* JobTracker::find(int key) {
    for (TrackedJob& job : m_jobs) {
        if (job.key == key)
            return &job;
    }
    return nullptr;
}

std::optional<std::pair<QString, QString>> JobTracker::statusOfId(int id) const {
    const auto it = m_statusById.constFind(id);
    if (it == m_statusById.cend())
        return std::nullopt;
    QString printerWords;
    if (!it->printerProblem.isEmpty()) {
        printerWords = QStringLiteral("Delivered \u2014 printer reports: ") + it->printerProblem;
    } else {
        const PrinterCondition condition = m_printerConditions.value(it->queue);
        const bool open = std::any_of(m_jobs.cbegin(), m_jobs.cend(), [id](const TrackedJob& job) {
            return job.id == id && job.isOpen();
        });
        if (open && condition.isProblem())
            printerWords = condition.problemSentence(it->printer);
    }
    if (printerWords.isEmpty() || it->reason.isEmpty())
        return std::pair{it->status, it->reason + printerWords};
    return std::pair{it->status, it->reason + QStringLiteral("; ") + printerWords};
}

void JobTracker::notePrinterCondition(const QString& queue, const PrinterCondition& condition) {
    m_printerConditions.insert(queue, condition);
    if (condition.state == PrinterCondition::State::Unknown)
        return;
    const QString problem = condition.problemText();
    const QDateTime now = m_clock.now();
    bool changedAny = false;
    for (TrackedJob& job : m_jobs) {
        if (job.queue != queue || job.state != State::Printed)
            continue;
        const QDateTime completed = m_unreported.take(job.key);
        const bool justCompleted =
            completed.isValid() && completed.msecsTo(now) <= ReportAfterCompletionMs;
        // One delivered before follows its printer's problems until the printer is ready.
        if ((!justCompleted && job.printerProblem.isEmpty()) || job.printerProblem == problem)
            continue;
        job.printerProblem = problem;
        remember(job);
        changedAny = true;
    }
    // Ready again: what it held came out, also for the jobs no longer among the recent ones.
    if (problem.isEmpty()) {
        for (IdStatus& status : m_statusById) {
            if (status.queue == queue)
                status.printerProblem.clear();
        }
    }
    if (changedAny)
        Q_EMIT changed();
}

void JobTracker::noteCompleted(TrackedJob& job) {
    // A printer already known to have a problem holds what it is sent.
    const PrinterCondition known = m_printerConditions.value(job.queue);
    if (known.isProblem())
        job.printerProblem = known.problemText();
    else
        m_unreported.insert(job.key, m_clock.now());
}

bool JobTracker::isFollowing() const {
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(),
                       [](const TrackedJob& job) { return job.isOpen(); });
}

bool JobTracker::hasStuckJob() const {
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(), [](const TrackedJob& job) {
        return job.isOpen() && job.state == State::Waiting;
    });
}

QStringList JobTracker::stoppedQueues() const {
    QStringList queues;
    for (const TrackedJob& job : m_jobs) {
        if (job.isOpen() && m_stopped.value(job.queue) && !queues.contains(job.queue))
            queues.append(job.queue);
    }
    return queues;
}

void JobTracker::cancel(int key) {
    const TrackedJob* job = find(key);
    if (!job || !job->canCancel())
        return;
    m_shell.start({QStringLiteral("cancel"), QString::number(job->id)}, this,
                  [this](const ShellResult&) { pollSoon(0); });
}

bool JobTracker::printAgain(int key) {
    const TrackedJob* job = find(key);
    if (!job || !job->canPrintAgain() || !QFileInfo::exists(job->copy))
        return false;
    const TrackedJob again = *job;
    const QString submission = LprCommand::newSubmission();
    const QStringList words =
        again.pdf ? LprCommand::pdf(again.queue, again.copy, again.media, again.file, submission)
                  : LprCommand::raw(again.queue, again.copy, again.file, submission);
    m_shell.start(words, this, [this, again, submission](const ShellResult& result) {
        if (result.succeeded)
            follow({again.copy, again.file, again.queue, again.printer, again.origin, again.pdf,
                    again.media, submission});
    });
    return true;
}

void JobTracker::resume(const QString& queue) {
    m_shell.start({QStringLiteral("cupsenable"), queue}, this,
                  [this](const ShellResult&) { pollSoon(0); });
}

void JobTracker::whenKnown(const QList<int>& keys, QObject* context, std::function<void()> done) {
    m_waiters.append({keys, context, context != nullptr, std::move(done)});
    answerWaiters();
}

void JobTracker::answerWaiters() {
    for (qsizetype i = 0; i < m_waiters.size();) {
        const Waiter& waiter = m_waiters[i];
        const bool known = std::all_of(waiter.keys.cbegin(), waiter.keys.cend(), [this](int key) {
            const TrackedJob* job = find(key);
            return !job || job->id > 0 || !job->followed;
        });
        if (!known) {
            ++i;
            continue;
        }
        const Waiter taken = m_waiters.takeAt(i);
        if (!taken.hadContext || taken.context)
            taken.done();
    }
}

void JobTracker::pollSoon(int delayMs) {
    if (!isFollowing()) {
        m_timer.stop();
        return;
    }
    if (!m_timer.isActive() || m_timer.remainingTime() > delayMs)
        m_timer.start(delayMs);
}

void JobTracker::poll() {
    QStringList queues;
    for (const TrackedJob& job : m_jobs) {
        if (job.isOpen() && !queues.contains(job.queue))
            queues.append(job.queue);
    }
    for (const QString& queue : queues) {
        if (!m_reading.value(queue))
            read(queue);
    }
}

int JobTracker::firstIdFor(const QString& queue) const {
    int first = 0;
    for (const TrackedJob& job : m_jobs) {
        if (!job.isOpen() || job.queue != queue)
            continue;
        // A job not yet found is newer than every job found to be ours before its hand-over.
        const int candidate = job.id > 0 ? job.id : m_floor.value(job.key, 1);
        first = first == 0 ? candidate : qMin(first, candidate);
    }
    return qMax(first, 1);
}

void JobTracker::read(const QString& queue) {
    const qint64 serial = ++m_serial[queue];
    m_reading[queue] = true;
    ++m_readingsStarted;
    m_cups.read(queue, firstIdFor(queue), this,
                [this, queue, serial](const std::optional<CupsJobs::Reading>& reading) {
                    onReading(queue, serial, reading);
                });
}

void JobTracker::onReading(const QString& queue, qint64 serial,
                           const std::optional<CupsJobs::Reading>& reading) {
    m_reading[queue] = false;
    if (reading) {
        m_failedReadings.remove(queue);
        m_stopped[queue] = reading->printerState == QLatin1String("stopped");
        resolve(queue, serial, *reading);
    } else if (++m_failedReadings[queue] >= MaxFailedReadings) {
        // CUPS cannot be asked (ipptool missing, the server gone): jobs not yet found are given
        // up, so that no web reply waits on them for ever.
        for (TrackedJob& job : m_jobs) {
            if (job.isOpen() && job.queue == queue && job.id == 0) {
                job.followed = false;
                Q_EMIT jobChanged(job);
            }
        }
    }
    answerWaiters();
    Q_EMIT changed();
    // A job handed over while this reading ran needs one of its own at once.
    const bool needsAnother = std::any_of(m_jobs.cbegin(), m_jobs.cend(), [&](const auto& job) {
        return job.isOpen() && job.queue == queue && job.id == 0 &&
               m_neededSerial.value(job.key) > serial;
    });
    if (needsAnother)
        read(queue);
    else if (!m_timer.isActive())
        pollSoon(m_pollIntervalMs);
}

void JobTracker::resolve(const QString& queue, qint64 serial, const CupsJobs::Reading& reading) {
    QHash<QString, QList<TrackedJob*>> newProblems; // by the problem's words
    QList<TrackedJob*> backAgain;
    for (TrackedJob& job : m_jobs) {
        if (!job.isOpen() || job.queue != queue)
            continue;
        if (job.id == 0) {
            if (m_neededSerial.value(job.key) > serial)
                continue;
            // Its first reading: the job that carries its submission's identity.
            const auto match =
                std::find_if(reading.jobs.cbegin(), reading.jobs.cend(), [&job](const auto& c) {
                    return !job.submission.isEmpty() && c.submission == job.submission;
                });
            if (match == reading.jobs.cend()) {
                job.followed = false;
                Q_EMIT jobChanged(job);
                continue;
            }
            job.id = match->id;
            m_highestId = qMax(m_highestId, job.id);
            Q_EMIT jobChanged(job);
        }
        const auto found =
            std::find_if(reading.jobs.cbegin(), reading.jobs.cend(),
                         [&job](const auto& cupsJob) { return cupsJob.id == job.id; });
        if (found == reading.jobs.cend())
            continue;
        const Verdict verdict =
            classify(*found, reading, job.printer, job.submittedAt.msecsTo(m_clock.now()));
        const bool completedNow = verdict.state == State::Printed && job.state != State::Printed;
        const bool stateChanged = verdict.state != job.state;
        job.state = verdict.state;
        job.status = verdict.status;
        job.reason = verdict.reason;
        job.cupsMessage = found->message.isEmpty() ? reading.printerMessage : found->message;
        if (completedNow)
            noteCompleted(job);
        remember(job);
        if (stateChanged)
            Q_EMIT jobChanged(job);
        noteChange(job, newProblems, backAgain);
    }
    tellAll(newProblems, backAgain);
    trim();
}

void JobTracker::noteChange(TrackedJob& job, QHash<QString, QList<TrackedJob*>>& problems,
                            QList<TrackedJob*>& backAgain) {
    if (m_unannounced.contains(job.key))
        return;
    QString& told = m_told[job.key];
    if (!job.reason.isEmpty() && told != job.reason) {
        told = job.reason;
        problems[job.reason].append(&job);
    } else if (job.state == State::Printed && !told.isEmpty()) {
        told.clear();
        backAgain.append(&job);
    }
}

void JobTracker::tellAll(const QHash<QString, QList<TrackedJob*>>& problems,
                         const QList<TrackedJob*>& backAgain) {
    for (auto it = problems.cbegin(); it != problems.cend(); ++it)
        tell(it.value(), it.key());
    if (!backAgain.isEmpty())
        tell(backAgain, QStringLiteral("The printer '%1' printed the waiting job")
                            .arg(backAgain.constFirst()->printer));
}

// One notification for the jobs that meet one problem in one reading.
void JobTracker::tell(const QList<TrackedJob*>& jobs, const QString& title) {
    if (!m_settings.showJobProblems() || jobs.isEmpty())
        return;
    QStringList files;
    for (const TrackedJob* job : jobs)
        files.append(job->file);
    const TrackedJob& first = *jobs.constFirst();
    QString body = files.join(QStringLiteral(", ")) + QStringLiteral(" on '") + first.printer +
                   QLatin1Char('\'');
    // CUPS's own words stay whole in Recent Jobs.
    const QString words =
        first.state == State::Printed ? QString() : PlainCupsMessage::of(first.cupsMessage);
    if (!words.isEmpty())
        body += QStringLiteral("\n") + words;
    m_notifier.post(title, body);
}

void JobTracker::remember(const TrackedJob& job) {
    if (!m_statusById.contains(job.id)) {
        m_idOrder.append(job.id);
        if (m_idOrder.size() > RememberedIds)
            m_statusById.remove(m_idOrder.takeFirst());
    }
    m_statusById.insert(job.id, {job.status, job.reason, job.queue, job.printer,
                                 job.state == State::Printed ? job.printerProblem : QString()});
}

// The recent jobs, every open one and those still to be announced stay; the copies of the
// others go.
void JobTracker::trim() {
    for (qsizetype i = m_jobs.size() - 1 - RecentCount; i >= 0; --i) {
        if (m_jobs[i].isOpen() || m_unannounced.contains(m_jobs[i].key))
            continue;
        const TrackedJob dropped = m_jobs.takeAt(i);
        JobCopyFolder::drop(dropped.copy);
        m_neededSerial.remove(dropped.key);
        m_told.remove(dropped.key);
        m_unannounced.remove(dropped.key);
        m_floor.remove(dropped.key);
        m_unreported.remove(dropped.key);
    }
}
