// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterCondition.h"
#include "printers/PrinterStatusProbe.h"
#include "printers/QueueJob.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class Clock;
class PrinterCatalog;
class ShellRunner;

// Keeps the last known condition of each of our printers, asking them only when it matters:
// right after a job of ours completed on one, every 5 s while a job of ours waits on it or it
// shows a problem, and when asked to look (at most once per 5 s per printer). A printer is never
// asked on its own port while CUPS sends a job of ours to it: the ask waits until that job has
// left. While no job is open and no problem shown nothing is asked and no timer runs.
class PrinterStatusMonitor final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterStatusMonitor)
public:
    // The shortest time between two asks of one printer, but for the one after a job.
    static constexpr qint64 IntervalMs = 5000;
    // How often the monitor looks whether an ask is due, while one may be.
    static constexpr int TickMs = 1000;
    // How long a check waits for a job being sent to leave, before it answers with what is known.
    static constexpr int SendingWaitMs = 10'000;

    // `scratchFolder`: a private folder where the request for ipptool is written.
    PrinterStatusMonitor(ShellRunner& shell, PrinterCatalog& catalog, const Clock& clock,
                         const QString& scratchFolder, QObject* parent = nullptr);

    // The last known condition of `queue`; Unknown when it was never asked.
    PrinterCondition condition(const QString& queue) const;
    // Asks `queue` now when that is allowed (not asked within 5 s, no job of ours being sent to
    // it), else answers with the last known condition. `done` is called from the event loop once
    // the ask has ended, never before check() returns, and not at all once `context` is gone.
    void check(const QString& queue, QObject* context,
               std::function<void(const PrinterCondition&)> done);
    // Asks each of our printers not asked within 5 s: the tray menu or the settings window opens.
    void checkAll();

    // Our jobs as the job tracker now sees them, every one it keeps (the composition root hands
    // them in on each change).
    void setJobs(const QList<QueueJob>& jobs);

    // Whether an ask of `queue` is under way.
    bool isAsking(const QString& queue) const { return m_watches.value(queue).asking; }
    // Asks the printers whose ask is due; the timer calls it while one may be.
    void tick();

    void setTickInterval(int milliseconds);
    void setProbeTimeout(int milliseconds) { m_probe.setTimeout(milliseconds); }
    // Whether the timer that looks for due asks runs.
    bool isTicking() const { return m_timer.isActive(); }

Q_SIGNALS:
    // A printer's condition differs from the last known one.
    void conditionChanged(const QString& queue, const PrinterCondition& condition);

private:
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const PrinterCondition&)> done;
        QDateTime answerBy; // set while the ask waits for a job being sent
    };
    struct Watch {
        PrinterCondition condition;
        QDateTime askedAt; // when the last ask started
        bool asking = false;
        bool afterJob = false; // a job completed: ask once none is being sent
        bool askAgain = false; // a job completed while an ask ran
        int waiting = 0;       // our open jobs that CUPS is not sending
        int sending = 0;       // our jobs CUPS is sending
        QList<Waiter> waiters;
    };

    void consider(const QString& queue);
    bool mayAsk(const QString& queue) const;
    bool recentlyAsked(const Watch& watch) const;
    void ask(const QString& queue);
    void onAnswer(const QString& queue, const PrinterCondition& condition);
    void answerOverdue(Watch& watch, const QString& queue);
    void updateTimer();
    PrinterRef ourPrinter(const QString& queue) const;

    PrinterCatalog& m_catalog;
    const Clock& m_clock;
    PrinterStatusProbe m_probe;
    QHash<QString, Watch> m_watches;
    QHash<int, QueueJob::Phase> m_phases; // by job key
    QTimer m_timer;
};
