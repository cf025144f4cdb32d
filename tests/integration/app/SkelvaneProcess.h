// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TestFolders.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The built program, run headless against this test's folders: its own HOME and data folder, its
// own runtime folder (so it never meets another test's instance) and temporary folder.
class SkelvaneProcess {
public:
    explicit SkelvaneProcess(const TestFolders& folders);
    ~SkelvaneProcess();
    SkelvaneProcess(const SkelvaneProcess&) = delete;
    SkelvaneProcess& operator=(const SkelvaneProcess&) = delete;

    QProcessEnvironment& environment() { return m_env; }
    QString runtimeFolder() const { return m_runtime.path(); }
    QString temporaryFolder() const { return m_temp.path(); }

    // Starts the first instance and waits until its socket is there.
    bool start(const QStringList& arguments = {});
    // A later launch: runs to its end. Returns its exit code (-1 when it did not end in time).
    int launch(const QStringList& arguments, qint64* elapsedMs = nullptr);
    // A command that ends of itself (skelvane config): runs it to its end and keeps what it wrote.
    // Returns its exit code (-1 when it did not end in time).
    int run(const QStringList& arguments, QByteArray* output, QByteArray* errors = nullptr);

    QProcess& process() { return *m_process; }
    // Everything the first instance wrote to standard error so far.
    QByteArray errorOutput();
    // Runs the event loop until the standard error holds `text` or the time is up.
    bool waitForErrorOutput(const QByteArray& text, int timeoutMs = 10000);
    bool waitForExit(int timeoutMs);
    // Ends the first instance as a crash would: no clean-up of its lock or socket.
    void kill();

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_temp;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_stderr;
};
