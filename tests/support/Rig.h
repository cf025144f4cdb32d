// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrinterListener.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The real parts a test prints through: the private CUPS server that the test run started
// (CUPS_SERVER) and a raw label printer listening on loopback in this process.
namespace Rig {

// Whether a private CUPS server is there to use (the README's test command starts one).
bool cupsAvailable();

// Runs a command line and returns its exit status; output goes to the test log.
int run(const QString& commandLine);

// A CUPS server of this test's own, for tests that must see exactly their own queues. Points
// CUPS_SERVER and CUPS_SERVERROOT at it while it lives, and stops it by its PID at the end.
class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool ok() const { return !m_pid.isEmpty(); }
    QString serverRoot() const { return m_dir; }

private:
    QByteArray m_oldServer;
    QByteArray m_oldServerRoot;
    QString m_pid;
    QString m_dir;
};

// A CUPS queue with the project's PPD, pointing at its own raw printer on loopback. The queue is
// added with scripts/add-printer, so the PPD also lands in the driver folder of the current
// XDG_DATA_HOME (set up a TestFolders first). The queue is deleted again on destruction.
class LabelQueue {
public:
    // The queue name gets this process's id appended, so parallel tests never share one.
    LabelQueue(const QString& queueBase, const QString& description, int dpi = 203);
    ~LabelQueue();
    LabelQueue(const LabelQueue&) = delete;
    LabelQueue& operator=(const LabelQueue&) = delete;

    bool ok() const { return m_ok; }
    QString queue() const { return m_queue; }
    QString description() const { return m_description; }
    PrinterListener& printer() { return *m_printer; }

    // Runs the event loop until `count` jobs have arrived or the time is up.
    bool waitForJobs(int count, int timeoutMs = 60000);
    QByteArray job(int index) const;
    int jobCount() const;
    // Runs the event loop until CUPS holds no unfinished job on the queue and every job it
    // finished has arrived here: from then on, what was handed over is all that will print.
    bool waitUntilSettled(int timeoutMs = 60000);
    // The jobs CUPS holds for the queue that have not finished (-1 when it cannot be asked).
    int unfinishedJobCount() const;

    // Stops the queue (jobs are held) or starts it again.
    void setEnabled(bool enabled);

private:
    QString m_queue;
    QString m_description;
    std::unique_ptr<PrinterListener> m_printer;
    bool m_ok = false;
};

} // namespace Rig

// Skips the current test when no private CUPS server is running.
#define SKELVANE_REQUIRE_CUPS()                                                                    \
    do {                                                                                           \
        if (!Rig::cupsAvailable())                                                                 \
            GTEST_SKIP() << "needs the private CUPS server that scripts/test starts";              \
    } while (0)
