// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <stdexcept>
#include <string>

// The base of the program's own error types. Each remembers the call stack where it was raised,
// which a crash report carries.
class ProgramError : public std::runtime_error {
public:
    explicit ProgramError(const std::string& what);
    const QStringList& stack() const { return m_stack; }

private:
    QStringList m_stack;
};
