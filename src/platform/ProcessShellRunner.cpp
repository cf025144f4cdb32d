// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProcessShellRunner.h"

#include "platform/Alerts.h"
#include "platform/ShellQuote.h"

#include <QProcess>

ProcessShellRunner::ProcessShellRunner(Alerts& alerts, int timeoutMs)
    : m_alerts(alerts), m_timeoutMs(timeoutMs) {}

ShellResult ProcessShellRunner::run(const QStringList& words) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), Shell::commandLine(words)});
    int status = -1;
    if (!process.waitForStarted(m_timeoutMs)) {
        m_alerts.show(QStringLiteral("Error: %1\r\r%2").arg(status).arg(process.errorString()));
        return {};
    }
    const bool finished = process.waitForFinished(m_timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    const QString output = QString::fromUtf8(process.readAll());
    if (finished && process.exitStatus() == QProcess::NormalExit)
        status = process.exitCode();
    if (status == 0)
        return {true, output};
    m_alerts.show(QStringLiteral("Error: %1\r\r%2").arg(status).arg(output));
    return {};
}
