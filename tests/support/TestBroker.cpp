// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestBroker.h"

#include "support/EventLoop.h"

#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

namespace {

QString script() {
    return QStringLiteral(SKELVANE_SOURCE_DIR "/scripts/broker");
}

// Runs scripts/broker to its end while the event loop goes on (the test's printers live there).
bool runScript(const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(script(), arguments);
    if (!spinUntil([&process] { return process.state() == QProcess::NotRunning; }, 60000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "[broker] %s failed: %s\n", qPrintable(arguments.join(u' ')),
                     process.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

TestBroker::TestBroker(QStringList stations, QString central)
    : m_stations(std::move(stations)), m_central(std::move(central)) {}

TestBroker::~TestBroker() {
    stop();
    if (!m_dir.isEmpty())
        runScript({QStringLiteral("stop"), QStringLiteral("-"), m_dir});
}

bool TestBroker::available() {
    const QStringList system = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")};
    return !QStandardPaths::findExecutable(QStringLiteral("mosquitto"), system).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd"), system).isEmpty();
}

bool TestBroker::start() {
    QStringList arguments{QStringLiteral("start"), QStringLiteral("--central"), m_central};
    for (const QString& station : m_stations)
        arguments << QStringLiteral("--station") << station;
    if (!m_dir.isEmpty())
        arguments << QStringLiteral("--dir") << m_dir << QStringLiteral("--port")
                  << QString::number(m_port);
    QByteArray output;
    if (!runScript(arguments, &output))
        return false;
    for (const QByteArray& line : output.split('\n')) {
        const QByteArray value = line.mid(line.indexOf('=') + 1);
        if (line.startsWith("SKELVANE_BROKER_PORT="))
            m_port = value.toInt();
        else if (line.startsWith("SKELVANE_BROKER_PID="))
            m_pid = QString::fromLatin1(value);
        else if (line.startsWith("SKELVANE_BROKER_DIR="))
            m_dir = QString::fromLocal8Bit(value);
    }
    return m_port > 0 && !m_pid.isEmpty();
}

void TestBroker::stop() {
    if (!m_pid.isEmpty())
        runScript({QStringLiteral("stop"), m_pid});
    m_pid.clear();
}
