// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterStatusMonitor.h"

#include "platform/Clock.h"
#include "printers/PrinterCatalog.h"

PrinterStatusMonitor::PrinterStatusMonitor(ShellRunner& shell, PrinterCatalog& catalog,
                                           const Clock& clock, const QString& scratchFolder,
                                           QObject* parent)
    : QObject(parent), m_catalog(catalog), m_clock(clock), m_probe(shell, scratchFolder) {
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &PrinterStatusMonitor::tick);
    // Queues may have been set up anew: their devices and drivers are read again.
    connect(&m_catalog, &PrinterCatalog::reloaded, this, [this] { m_probe.forget(); });
}

PrinterCondition PrinterStatusMonitor::condition(const QString& queue) const {
    return m_watches.value(queue).condition;
}

void PrinterStatusMonitor::check(const QString& queue, QObject* context,
                                 std::function<void(const PrinterCondition&)> done) {
    QObject* receiver = context ? context : this;
    const PrinterRef printer = ourPrinter(queue);
    if (printer) {
        Watch& watch = m_watches[queue];
        if (watch.asking || (mayAsk(queue) && !recentlyAsked(watch))) {
            watch.waiters.append({receiver, std::move(done), {}});
            if (!watch.asking)
                ask(queue);
            return;
        }
        if (!mayAsk(queue)) {
            // A job of ours is being sent: the answer comes from the ask that follows it, or,
            // should the job take long, from what is known by then.
            watch.waiters.append(
                {receiver, std::move(done), m_clock.now().addMSecs(SendingWaitMs)});
            updateTimer();
            return;
        }
    }
    QTimer::singleShot(0, receiver,
                       [done = std::move(done), known = condition(queue)] { done(known); });
}

// Answers, with what is known, the checks that waited too long for a job being sent.
void PrinterStatusMonitor::answerOverdue(Watch& watch, const QString& queue) {
    const QDateTime now = m_clock.now();
    QList<Waiter> due;
    for (qsizetype i = watch.waiters.size() - 1; i >= 0; --i) {
        const QDateTime by = watch.waiters[i].answerBy;
        if (by.isValid() && by <= now)
            due.prepend(watch.waiters.takeAt(i));
    }
    for (const Waiter& waiter : due) {
        if (waiter.context)
            waiter.done(condition(queue));
    }
}

void PrinterStatusMonitor::checkAll() {
    for (const PrinterRef& printer : m_catalog.table().printers()) {
        if (!printer->hasLabelDriver())
            continue;
        const QString queue = printer->queueName();
        const Watch& watch = m_watches[queue];
        if (!watch.asking && mayAsk(queue) && !recentlyAsked(watch))
            ask(queue);
    }
}

void PrinterStatusMonitor::setJobs(const QList<QueueJob>& jobs) {
    for (Watch& watch : m_watches) {
        watch.waiting = 0;
        watch.sending = 0;
    }
    QHash<int, QueueJob::Phase> phases;
    for (const QueueJob& job : jobs) {
        Watch& watch = m_watches[job.queue];
        switch (job.phase) {
        case QueueJob::Phase::Waiting:
            ++watch.waiting;
            break;
        case QueueJob::Phase::Sending:
            ++watch.sending;
            break;
        case QueueJob::Phase::Completed: {
            const auto before = m_phases.constFind(job.key);
            if (before == m_phases.cend() || *before != QueueJob::Phase::Completed)
                watch.afterJob = true;
            break;
        }
        case QueueJob::Phase::Ended:
            break;
        }
        phases.insert(job.key, job.phase);
    }
    m_phases = std::move(phases);
    for (const QString& queue : m_watches.keys())
        consider(queue);
    updateTimer();
}

void PrinterStatusMonitor::setTickInterval(int milliseconds) {
    m_timer.setInterval(milliseconds);
}

// Asks `queue` when one is due and allowed.
void PrinterStatusMonitor::consider(const QString& queue) {
    Watch& watch = m_watches[queue];
    if (watch.asking) {
        // The ask under way may have started before the job ended: one more follows it.
        watch.askAgain = watch.askAgain || watch.afterJob;
        watch.afterJob = false;
        return;
    }
    if (!mayAsk(queue))
        return;
    const bool watched = watch.waiting > 0 || watch.condition.isProblem();
    if (watch.afterJob || (watched && !recentlyAsked(watch)))
        ask(queue);
}

// Many printers take one connection at a time: none is opened while CUPS sends them a job of
// ours. CUPS itself can be asked at any time.
bool PrinterStatusMonitor::mayAsk(const QString& queue) const {
    return m_watches.value(queue).sending == 0 || !m_probe.mayConnect(queue);
}

bool PrinterStatusMonitor::recentlyAsked(const Watch& watch) const {
    return watch.askedAt.isValid() && watch.askedAt.msecsTo(m_clock.now()) < IntervalMs;
}

void PrinterStatusMonitor::ask(const QString& queue) {
    Watch& watch = m_watches[queue];
    watch.afterJob = false;
    const PrinterRef printer = ourPrinter(queue);
    if (!printer)
        return;
    watch.asking = true;
    watch.askedAt = m_clock.now();
    m_probe.ask(printer,
                [this, queue](const PrinterCondition& condition) { onAnswer(queue, condition); });
}

void PrinterStatusMonitor::onAnswer(const QString& queue, const PrinterCondition& condition) {
    Watch& watch = m_watches[queue];
    watch.asking = false;
    const bool changed = watch.condition != condition;
    watch.condition = condition;
    const QList<Waiter> waiters = std::exchange(watch.waiters, {});
    if (std::exchange(watch.askAgain, false))
        watch.afterJob = true;
    if (changed)
        Q_EMIT conditionChanged(queue, condition);
    for (const Waiter& waiter : waiters) {
        if (waiter.context)
            waiter.done(condition);
    }
    consider(queue);
    updateTimer();
}

void PrinterStatusMonitor::tick() {
    for (const QString& queue : m_watches.keys()) {
        answerOverdue(m_watches[queue], queue);
        consider(queue);
    }
    updateTimer();
}

// The timer runs only while a printer is watched: a job of ours waits on it, it shows a
// problem, or a check waits for its answer.
void PrinterStatusMonitor::updateTimer() {
    const bool watched = std::any_of(m_watches.cbegin(), m_watches.cend(), [](const Watch& w) {
        return w.waiting > 0 || w.condition.isProblem() || !w.waiters.isEmpty();
    });
    if (!watched)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

PrinterRef PrinterStatusMonitor::ourPrinter(const QString& queue) const {
    for (const PrinterRef& printer : m_catalog.table().printers()) {
        if (printer->queueName() == queue && printer->hasLabelDriver())
            return printer;
    }
    return nullptr;
}
