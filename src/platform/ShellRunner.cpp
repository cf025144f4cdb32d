// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ShellRunner.h"

#include "platform/Alerts.h"

#include <QProcess>

namespace MainModule {
namespace {
// Shared by every doShell call; setShellTimeout changes it for later calls.
int g_timeoutMs = 120'000;
}

void setShellTimeout(int milliseconds) {
    g_timeoutMs = milliseconds;
}

QString doShell(const QString& command) {
    return doShell(command, nullptr);
}

QString doShell(const QString& command, bool* succeeded) {
    // Cleared first, so that every early return leaves it false.
    if (succeeded)
        *succeeded = false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    int status = -1;
    // The same limit bounds the start and then the run, so one call can wait about twice the
    // limit, plus a second after a kill.
    if (!process.waitForStarted(g_timeoutMs)) {
        Alerts::show(QStringLiteral("Error: %1\r\r%2").arg(status).arg(process.errorString()));
        return {};
    }
    const bool finished = process.waitForFinished(g_timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    const QString output = QString::fromUtf8(process.readAll());
    // A crash or a kill leaves status at -1, so only a normal exit with code 0 counts as success.
    if (finished && process.exitStatus() == QProcess::NormalExit)
        status = process.exitCode();
    if (status == 0) {
        if (succeeded)
            *succeeded = true;
        return output;
    }
    Alerts::show(QStringLiteral("Error: %1\r\r%2").arg(status).arg(output));
    return {};
}

} // namespace MainModule
