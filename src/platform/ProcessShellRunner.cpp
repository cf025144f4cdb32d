// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProcessShellRunner.h"

#include "platform/Alerts.h"
#include "platform/ShellQuote.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <utility>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

ProcessShellRunner::ProcessShellRunner(Alerts& alerts, int timeoutMs)
    : m_alerts(alerts), m_timeoutMs(timeoutMs) {}

void ProcessShellRunner::launch(QProcess& process, const QStringList& words) const {
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // A tool outliving a killed program would go on submitting after the next start has asked
    // CUPS what the last run left behind: it dies with us. Inherited across the exec below.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program may have died between the fork and the line above.
        if (::getppid() != parent)
            ::_exit(127);
    });
    // "exec": the tool takes the shell's place rather than running as its child.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("exec ") + Shell::commandLine(words)});
}

ShellResult ProcessShellRunner::conclude(QProcess& process, bool finished, bool tell) {
    int status = -1;
    const QString output = QString::fromUtf8(process.readAll());
    if (finished && process.exitStatus() == QProcess::NormalExit)
        status = process.exitCode();
    if (status == 0)
        return {true, output, {}};
    if (!tell)
        return {};
    const QString told = QStringLiteral("Error: %1\r\r%2").arg(status).arg(output);
    m_alerts.show(told);
    return {false, {}, told};
}

void ProcessShellRunner::start(const QStringList& words, QObject* context, ShellCallback done) {
    startTelling(words, context, std::move(done), true);
}

void ProcessShellRunner::startQuietly(const QStringList& words, QObject* context,
                                      ShellCallback done) {
    startTelling(words, context, std::move(done), false);
}

void ProcessShellRunner::startTelling(const QStringList& words, QObject* context,
                                      ShellCallback done, bool tell) {
    // Owned by the context, so that a command outliving it is killed rather than answered.
    auto* process = new QProcess(context);
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    // However the command ends (finished, failed to start, killed at the limit), it is told once;
    // killed because its context is being destroyed, it is not told at all.
    auto ended = std::make_shared<bool>(false);
    const QPointer<QObject> owner(context);
    auto end = [this, process, ended, owner, owned = context != nullptr, tell,
                done = std::move(done)](bool finished) {
        if (std::exchange(*ended, true) || (owned && !owner))
            return;
        // Killed at the limit, it is gone once reaped: deleting it before would wait for that
        // on the event thread, for as long as a tool stuck on a dead share takes to die.
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
        else
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        if (!finished && process->error() == QProcess::FailedToStart) {
            ShellResult failed;
            if (tell) {
                failed.told = QStringLiteral("Error: -1\r\r%1").arg(process->errorString());
                m_alerts.show(failed.told);
            }
            done(failed);
            return;
        }
        done(conclude(*process, finished, tell));
    };
    QObject::connect(process, &QProcess::finished, process, [end] { end(true); });
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [end](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                end(false);
        },
        Qt::QueuedConnection);
    QObject::connect(limit, &QTimer::timeout, process, [process, end] {
        process->kill();
        end(false);
    });
    limit->start(m_timeoutMs);
    launch(*process, words);
}
