// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// What one command gave: whether it succeeded, and its output (empty when it failed).
struct ShellResult {
    bool succeeded = false;
    QString output;
    // The alert the failure brought up (empty: none), so that a caller who hears of the failure
    // only later, from the event loop, can pass it on to whoever asked for the work.
    QString told = {};
};

// Told when a command started with ShellRunner::start() has ended.
using ShellCallback = std::function<void(const ShellResult&)>;

// Runs the CUPS command-line tools without the event thread waiting for them. A command is given
// as its words, unquoted; the runner makes the command line. A failure has been told to the user
// when the callback of start() is called.
class ShellRunner {
public:
    virtual ~ShellRunner() = default;
    // Starts the command and returns at once: `done` is called from the event loop when it ends,
    // never before start() has returned, and never once `context` is gone.
    virtual void start(const QStringList& words, QObject* context, ShellCallback done) = 0;
    // As start(), but a failure is left to the caller: for asking CUPS again and again, where one
    // failed look must not bring up a box. Runners that cannot keep quiet tell it as start() does.
    virtual void startQuietly(const QStringList& words, QObject* context, ShellCallback done) {
        start(words, context, std::move(done));
    }
};
