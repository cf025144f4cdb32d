// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkelvaneProcess.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

// m_runtime and m_temp are declared before m_env, so both temporary folders exist before the
// environment that points at them is built. Every start, launch and run uses a copy of this
// environment.
SkelvaneProcess::SkelvaneProcess(const TestFolders& folders)
    : m_env(QProcessEnvironment::systemEnvironment()) {
    // The XDG base directory rules want the runtime folder readable only by its owner (0700);
    // QStandardPaths warns about other permissions.
    QFile::setPermissions(m_runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_env.insert(QStringLiteral("HOME"), folders.home());
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), folders.dataHome());
    // Takes this process's value, and an empty string when it has none.
    m_env.insert(QStringLiteral("XDG_DATA_DIRS"), QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS")));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_env.insert(QStringLiteral("TMPDIR"), m_temp.path());
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Turns on info messages of the skelvane.windows category, so the tests can wait for "settings
    // window shown" on standard error.
    m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("skelvane.windows.info=true"));
    m_env.insert(QStringLiteral("SKELVANE_TEST_HOOKS"), QStringLiteral("1"));
}

// Asks the first instance to end, then kills it if it has not ended within 5 seconds, so no
// instance outlives the test and its temporary folders.
SkelvaneProcess::~SkelvaneProcess() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

// Replaces any earlier first instance; kill() relies on the old one having ended. Success needs
// two things: the program starts within 30 seconds, and it creates skelvane.socket in its runtime
// folder within 60 seconds while still running. A process that exits early ends the wait, but
// start then returns false.
bool SkelvaneProcess::start(const QStringList& arguments) {
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(m_env);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(m_process.get(), &QProcess::readyReadStandardError,
                     [this] { m_stderr += m_process->readAllStandardError(); });
    m_process->start(QStringLiteral(SKELVANE_BINARY_DIR "/skelvane"), arguments);
    if (!m_process->waitForStarted(30000))
        return false;
    const QString socket = QDir(m_env.value(QStringLiteral("XDG_RUNTIME_DIR")))
                               .filePath(QStringLiteral("skelvane.socket"));
    return spinUntil(
               [&] {
                   return QFileInfo::exists(socket) || m_process->state() == QProcess::NotRunning;
               },
               60000) &&
           m_process->state() == QProcess::Running;
}

// Output is forwarded to the test's own streams, not kept. The elapsed time is measured from just
// before the start. A launch still running after 60 seconds is killed, and it counts as -1, as
// does a crash.
int SkelvaneProcess::launch(const QStringList& arguments, qint64* elapsedMs) {
    QProcess later;
    later.setProcessEnvironment(m_env);
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    later.start(QStringLiteral(SKELVANE_BINARY_DIR "/skelvane"), arguments);
    // Keep this process's event loop turning: the test's own servers live here.
    const bool ended = spinUntil([&] { return later.state() == QProcess::NotRunning; }, 60000);
    if (elapsedMs)
        *elapsedMs = clock.elapsed();
    if (!ended) {
        later.kill();
        later.waitForFinished(2000);
        return -1;
    }
    return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
}

// Channels stay separate, so standard output and standard error are read apart once the command
// has ended; on a timeout neither is filled.
int SkelvaneProcess::run(const QStringList& arguments, QByteArray* output, QByteArray* errors) {
    QProcess command;
    command.setProcessEnvironment(m_env);
    command.start(QStringLiteral(SKELVANE_BINARY_DIR "/skelvane"), arguments);
    const bool ended = spinUntil([&] { return command.state() == QProcess::NotRunning; }, 60000);
    if (!ended) {
        command.kill();
        command.waitForFinished(2000);
        return -1;
    }
    if (output)
        *output = command.readAllStandardOutput();
    if (errors)
        *errors = command.readAllStandardError();
    return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
}

// Adds whatever has not yet come through the readyReadStandardError handler before returning the
// whole text.
QByteArray SkelvaneProcess::errorOutput() {
    if (m_process)
        m_stderr += m_process->readAllStandardError();
    return m_stderr;
}

bool SkelvaneProcess::waitForErrorOutput(const QByteArray& text, int timeoutMs) {
    return spinUntil([&] { return errorOutput().contains(text); }, timeoutMs);
}

// Also true when no first instance was ever started.
bool SkelvaneProcess::waitForExit(int timeoutMs) {
    return spinUntil([&] { return !m_process || m_process->state() == QProcess::NotRunning; },
                     timeoutMs);
}

// SIGKILL without terminate() first, so the program gets no chance to remove its socket or lock.
// It calls through m_process, so start must have been called before.
void SkelvaneProcess::kill() {
    m_process->kill();
    m_process->waitForFinished(5000);
}
