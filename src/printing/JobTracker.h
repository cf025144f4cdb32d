// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/CupsJobs.h"
#include "printers/PrinterCondition.h"
#include "printing/TrackedJob.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class Clock;
class Notifier;
class SettingsStore;
class ShellRunner;

// Follows every job this run handed to CUPS until it is completed, cancelled, aborted or held,
// and tells the user once per problem (the printer cannot be reached, the queue is stopped, the
// file could not be converted) and once when a job that had one printed after all. lpr does not
// say which job it made: the first reading after the hand-over finds it among this user's jobs of
// the queue by the submission identity it carries, never by its name or time. CUPS is asked
// without waiting, once a second per queue while a job of the queue is open, and not at all while
// none is. A job completed just before its printer reports a problem (out of paper, head open) is
// delivered but not printed until the printer is ready again.
class JobTracker final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobTracker)
public:
    // One file as lpr was given it.
    struct HandOver {
        QString submitted; // the path lpr printed: the file, or the rewritten spool copy
        QString file;      // the name the user knows the file by
        QString queue;
        QString printer; // the queue's description
        QString origin;
        bool pdf = false;
        QString media;
        QString submission; // the identity the job carries in CUPS (LprCommand)
        // Its "sent" is told later (announced()): until then its problems wait, so that the
        // user never hears of a failure before the job itself.
        bool announcedLater = false;
    };

    // What a reading of CUPS says about one job.
    struct Verdict {
        TrackedJob::State state = TrackedJob::State::Queued;
        QString status;
        QString reason;
        bool operator==(const Verdict&) const = default;
    };

    static constexpr int PollIntervalMs = 1000;
    // A job not printed by then while the printer cannot be reached is a problem.
    static constexpr qint64 UnreachableAfterMs = 10'000;
    static constexpr qsizetype RecentCount = 10;
    // Readings of a queue in a row that CUPS did not answer before its jobs not yet found are
    // given up.
    static constexpr int MaxFailedReadings = 3;
    // Ids of this run that JobStatus still answers for.
    static constexpr qsizetype RememberedIds = 10'000;
    // A printer's report concerns the jobs that completed at most this long before it: the
    // printer is asked right after a job completes, once CUPS has stopped sending to it.
    static constexpr qint64 ReportAfterCompletionMs = 30'000;

    // `copyFolder`: where the bytes first sent are kept to print again; emptied at start.
    JobTracker(CupsJobs& cups, ShellRunner& shell, Notifier& notifier,
               const SettingsStore& settings, const Clock& clock, QString copyFolder,
               QObject* parent = nullptr);

    // Starts following a hand-over; returns its key.
    int follow(const HandOver& handOver);
    // The user has been told these jobs were sent: the problems they met meanwhile are told now.
    void announced(const QList<int>& keys);

    // The last jobs, newest first.
    QList<TrackedJob> recent() const;
    // Every job kept: the recent ones and every open one, oldest first.
    const QList<TrackedJob>& kept() const { return m_jobs; }
    std::optional<TrackedJob> job(int key) const;
    // The state of a job of this run as the web client hears it: {status, reason}. The reason
    // of an open job, or of one delivered to a printer that reports a problem, names that problem.
    std::optional<std::pair<QString, QString>> statusOfId(int id) const;

    // What a printer of ours reported. While it reports a problem, the jobs of its queue that
    // completed since its last report show as delivered and not printed; once it is ready again
    // they show as printed, since it prints what it holds. Unknown (no answer) changes no job.
    void notePrinterCondition(const QString& queue, const PrinterCondition& condition);

    bool isFollowing() const;
    // Some open job is held up.
    bool hasStuckJob() const;
    // Queues of our open jobs that CUPS last said were stopped.
    QStringList stoppedQueues() const;

    void cancel(int key);
    // Hands the kept copy of a failed or cancelled job to CUPS again: false when there is none to
    // hand over. lpr runs without the event thread waiting; once it succeeded the new job is
    // followed, and a refusal has been told.
    bool printAgain(int key);
    // Starts a stopped queue; a refusal is told as CUPS gives it.
    void resume(const QString& queue);

    // Calls `done` once every one of `keys` has its job id, or is known to have none.
    void whenKnown(const QList<int>& keys, QObject* context, std::function<void()> done);

    void setPollInterval(int milliseconds) { m_pollIntervalMs = milliseconds; }
    // How many readings of CUPS were started in this run.
    qint64 readingsStarted() const { return m_readingsStarted; }

    static Verdict classify(const CupsJobs::Job& job, const CupsJobs::Reading& reading,
                            const QString& printer, qint64 ageMs);

Q_SIGNALS:
    // A job was added, changed its state or was dropped from the recent ones.
    void changed();
    // A job's id was found, its state changed, or it is no longer followed. Emitted as it
    // happens, while the job is still kept: a job that ends gives way among the recent ones
    // before changed() is emitted when many end at once.
    void jobChanged(const TrackedJob& job);

private:
    // What JobStatus answers for one id.
    struct IdStatus {
        QString status;
        QString reason;
        QString queue;
        QString printer;
        QString printerProblem; // as the job's own
    };
    struct Waiter {
        QList<int> keys;
        QPointer<QObject> context;
        bool hadContext = false;
        std::function<void()> done;
    };

    TrackedJob* find(int key);
    void pollSoon(int delayMs);
    void poll();
    void read(const QString& queue);
    void onReading(const QString& queue, qint64 serial,
                   const std::optional<CupsJobs::Reading>& reading);
    void resolve(const QString& queue, qint64 serial, const CupsJobs::Reading& reading);
    // Notes the job's problem, or its end after one, for telling; nothing while its "sent" is
    // still to come.
    void noteChange(TrackedJob& job, QHash<QString, QList<TrackedJob*>>& problems,
                    QList<TrackedJob*>& backAgain);
    void tellAll(const QHash<QString, QList<TrackedJob*>>& problems,
                 const QList<TrackedJob*>& backAgain);
    void tell(const QList<TrackedJob*>& jobs, const QString& title);
    void remember(const TrackedJob& job);
    // The job has just been seen completed: its printer's report decides how it stands.
    void noteCompleted(TrackedJob& job);
    void trim();
    void answerWaiters();
    QString keepCopy(int key, const QString& path) const;
    int firstIdFor(const QString& queue) const;

    CupsJobs& m_cups;
    ShellRunner& m_shell;
    Notifier& m_notifier;
    const SettingsStore& m_settings;
    const Clock& m_clock;
    QString m_copyFolder;
    QList<TrackedJob> m_jobs; // oldest first
    // The reading each job needs before it can be found: started after its hand-over.
    QHash<int, qint64> m_neededSerial;
    // The lowest id a job not yet found can have.
    QHash<int, int> m_floor;
    // What each job was last told about ("" none).
    QHash<int, QString> m_told;
    // Jobs whose "sent" the user has not heard yet.
    QSet<int> m_unannounced;
    QHash<int, IdStatus> m_statusById;
    // The last report of each queue's printer.
    QHash<QString, PrinterCondition> m_printerConditions;
    // Jobs completed since their printer's last report, with the time they were seen completed.
    QHash<int, QDateTime> m_unreported;
    QList<int> m_idOrder;
    QHash<QString, qint64> m_serial;      // readings started per queue
    QHash<QString, bool> m_reading;       // a reading of the queue is under way
    QHash<QString, bool> m_stopped;       // the queue's last reading said stopped
    QHash<QString, int> m_failedReadings; // unanswered readings of the queue in a row
    QList<Waiter> m_waiters;
    QTimer m_timer;
    int m_pollIntervalMs = PollIntervalMs;
    int m_nextKey = 1;
    int m_highestId = 0; // the highest job id found to be ours
    qint64 m_readingsStarted = 0;
};
