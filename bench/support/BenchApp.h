// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

// The built program as a user runs it, headless, measured from outside: its own HOME, data folder
// (with the settings file the benchmark writes) and runtime folder, on the CUPS server of the
// environment. Waits here are plain blocking ones: this is the harness, not the program.
class BenchApp {
public:
    // `dataHome` is the XDG data folder whose Quillmere folder holds the settings and the PPDs.
    BenchApp(const QString& home, const QString& dataHome, const QByteArray& settings) {
        QDir().mkpath(dataHome + QStringLiteral("/Quillmere"));
        QFile file(dataHome + QStringLiteral("/Quillmere/skelPrfs.prf"));
        if (file.open(QIODevice::WriteOnly))
            file.write(settings);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), home);
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"),
                     QStringLiteral("skelvane.startup.info=true"));
    }
    ~BenchApp() { stop(); }
    BenchApp(const BenchApp&) = delete;
    BenchApp& operator=(const BenchApp&) = delete;

    // Starts `program` (the app unless told otherwise) and the clock.
    void start(const QString& program = QStringLiteral(SKELVANE_BINARY_DIR "/skelvane"),
               const QStringList& arguments = {}) {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(m_env);
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_clock.start();
        m_process->start(program, arguments);
        m_process->waitForStarted();
        // What the app tells of itself arrives on standard error.
        m_process->setReadChannel(QProcess::StandardError);
    }
    void stop() {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(5000);
    }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    // Everything the program wrote to standard error so far, waiting up to `waitMs` for more.
    QByteArray errorOutput(int waitMs = 0) {
        if (waitMs > 0)
            m_process->waitForReadyRead(waitMs);
        m_stderr += m_process->readAllStandardError();
        return m_stderr;
    }

    // Milliseconds from start until `port` on loopback accepts a connection; -1 on time-out.
    qint64 waitForPort(quint16 port, int timeoutMs = 30000) {
        while (m_clock.elapsed() < timeoutMs) {
            QTcpSocket socket;
            socket.connectToHost(QStringLiteral("127.0.0.1"), port);
            if (socket.waitForConnected(50))
                return m_clock.elapsed();
            QThread::usleep(1000);
        }
        return -1;
    }

    // The body of a GET on loopback (HTTP/1.0, read to the end); empty on failure.
    static QByteArray get(quint16 port, const QByteArray& path, int timeoutMs = 30000) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(timeoutMs))
            return {};
        socket.write("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray reply;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs && socket.state() == QAbstractSocket::ConnectedState) {
            if (socket.waitForReadyRead(100))
                reply += socket.readAll();
            const qsizetype blank = reply.indexOf("\r\n\r\n");
            const qsizetype length = contentLength(reply);
            if (blank >= 0 && length >= 0 && reply.size() >= blank + 4 + length)
                return reply.mid(blank + 4, length);
        }
        reply += socket.readAll();
        const qsizetype blank = reply.indexOf("\r\n\r\n");
        return blank < 0 ? QByteArray() : reply.mid(blank + 4);
    }

    // CPU time of every thread of the process, in seconds, from the scheduler's own nanosecond
    // figures (/proc/PID/task/*/schedstat), which are finer than the clock ticks of stat.
    double cpuSeconds() const {
        double total = 0;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid());
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
            if (stat.open(QIODevice::ReadOnly))
                total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
        }
        return total;
    }
    // Resident memory in MiB (VmRSS of /proc/PID/status).
    double residentMiB() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
        return 0;
    }

private:
    static qsizetype contentLength(const QByteArray& reply) {
        const qsizetype at = reply.toLower().indexOf("content-length:");
        if (at < 0)
            return -1;
        const qsizetype end = reply.indexOf("\r\n", at);
        return reply.mid(at + 15, end - at - 15).trimmed().toLongLong();
    }

    QTemporaryDir m_runtime;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_process;
    QElapsedTimer m_clock;
    QByteArray m_stderr;
};
