// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Runs the event loop until `done` holds or the time is up; returns whether it held. A moment
// that held counts: `done` is not asked again, since what it saw (a child process running, a
// socket file) may be gone a moment later.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

// Runs the event loop for a while.
inline void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}
