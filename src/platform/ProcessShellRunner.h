// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ShellRunner.h"

class Alerts;
class QProcess;

// Runs one command line with /bin/sh: every word quoted for the shell, standard error merged into
// the output, standard input from /dev/null. Exit status 0 succeeds. Any other status shows the
// alert "Error: <status>\r\r<output>". A command that outlives the time limit is killed and
// reported the same way, so a wedged tool cannot freeze the application.
class ProcessShellRunner final : public ShellRunner {
public:
    explicit ProcessShellRunner(Alerts& alerts, int timeoutMs = 120'000);

    void start(const QStringList& words, QObject* context, ShellCallback done) override;
    void startQuietly(const QStringList& words, QObject* context, ShellCallback done) override;

    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

private:
    void launch(QProcess& process, const QStringList& words) const;
    void startTelling(const QStringList& words, QObject* context, ShellCallback done, bool tell);
    // The result of a process that has ended (or was killed), told to the user when it failed
    // and `tell` is set.
    ShellResult conclude(QProcess& process, bool finished, bool tell = true);

    Alerts& m_alerts;
    int m_timeoutMs;
};
