// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Rig.h"

#include "platform/ShellQuote.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpSocket>

#include <cstdio>

namespace Rig {

bool cupsAvailable() {
    return !qEnvironmentVariableIsEmpty("CUPS_SERVER");
}

int run(const QString& commandLine) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return -1;
    const QByteArray output = process.readAll();
    if (process.exitCode() != 0)
        std::fprintf(stderr, "[rig] %s\n%s\n", qPrintable(commandLine), output.constData());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

PrivateCups::PrivateCups()
    : m_oldServer(qgetenv("CUPS_SERVER")), m_oldServerRoot(qgetenv("CUPS_SERVERROOT")) {
    QProcess start;
    start.start(QStringLiteral(SKELVANE_SOURCE_DIR "/scripts/rig/start-cups"), {});
    if (!start.waitForFinished(30000) || start.exitCode() != 0) {
        std::fprintf(stderr, "[rig] start-cups failed: %s\n",
                     start.readAllStandardError().constData());
        return;
    }
    // The script prints "export NAME=VALUE" lines (values quoted for the shell; ours are plain).
    const QList<QByteArray> lines = start.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("export "))
            continue;
        const QByteArray assignment = line.mid(7);
        const qsizetype eq = assignment.indexOf('=');
        const QByteArray name = assignment.left(eq);
        const QString value = QString::fromUtf8(assignment.mid(eq + 1));
        if (name == "CUPS_SERVER" || name == "CUPS_SERVERROOT")
            qputenv(name.constData(), value.toUtf8());
        if (name == "SKELVANE_CUPS_PID")
            m_pid = value;
        if (name == "SKELVANE_CUPS_DIR")
            m_dir = value;
    }
}

PrivateCups::~PrivateCups() {
    if (!m_pid.isEmpty())
        run(QStringLiteral(SKELVANE_SOURCE_DIR "/scripts/rig/stop-cups ") + Shell::quote(m_pid) +
            QLatin1Char(' ') + Shell::quote(m_dir));
    qputenv("CUPS_SERVER", m_oldServer);
    qputenv("CUPS_SERVERROOT", m_oldServerRoot);
}

LabelQueue::LabelQueue(const QString& queueBase, const QString& description, int dpi)
    : m_queue(queueBase + QLatin1Char('_') + QString::number(QCoreApplication::applicationPid())),
      m_description(description), m_printer(std::make_unique<PrinterListener>()) {
    if (!m_printer->listen())
        return;
    const QString script = QStringLiteral(SKELVANE_SOURCE_DIR "/scripts/add-printer");
    const QString uri = QStringLiteral("socket://127.0.0.1:%1").arg(m_printer->port());
    m_ok = run(Shell::quote(script) + QLatin1Char(' ') + Shell::quote(m_queue) + QLatin1Char(' ') +
               Shell::quote(description) + QLatin1Char(' ') + uri + QLatin1Char(' ') +
               QString::number(dpi)) == 0;
}

LabelQueue::~LabelQueue() {
    run(QStringLiteral("cancel -a ") + Shell::quote(m_queue) +
        QStringLiteral(" >/dev/null 2>&1; lpadmin -x ") + Shell::quote(m_queue));
}

bool LabelQueue::waitForJobs(int count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (m_printer->jobCount() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return m_printer->jobCount() >= count;
}

namespace {

// The lines `lpstat` prints with the given arguments (-1 when it fails).
int lpstatLines(const QStringList& arguments) {
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), arguments);
    if (!lpstat.waitForFinished(60000) || lpstat.exitStatus() != QProcess::NormalExit ||
        lpstat.exitCode() != 0)
        return -1;
    return int(lpstat.readAllStandardOutput().count('\n'));
}

} // namespace

int LabelQueue::unfinishedJobCount() const {
    return lpstatLines({QStringLiteral("-o"), m_queue});
}

bool LabelQueue::waitUntilSettled(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (unfinishedJobCount() == 0) {
            // CUPS finishes a job once its backend has sent it and closed the connection, so the
            // rest is already at this end: take the connections waiting and let each one end.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            if (m_printer->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly).isEmpty())
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

QByteArray LabelQueue::job(int index) const {
    const auto& jobs = m_printer->jobs();
    return index >= 0 && index < jobs.size() ? jobs[index] : QByteArray();
}

int LabelQueue::jobCount() const {
    return m_printer->jobCount();
}

void LabelQueue::setEnabled(bool enabled) {
    run((enabled ? QStringLiteral("cupsenable ") : QStringLiteral("cupsdisable ")) +
        Shell::quote(m_queue));
}

} // namespace Rig
