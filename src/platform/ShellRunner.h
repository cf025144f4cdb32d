// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What one command gave: whether it succeeded, and its output (empty when it failed).
struct ShellResult {
    bool succeeded = false;
    QString output;
};

// Runs the CUPS command-line tools. A command is given as its words, unquoted; the runner makes
// the command line. A failure has been told to the user when run() returns.
class ShellRunner {
public:
    virtual ~ShellRunner() = default;
    virtual ShellResult run(const QStringList& words) = 0;
};
