// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <stdexcept>
#include <string>

// The program's own error types. Each remembers the call stack where it was raised, which a
// crash report carries.
namespace Errors {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what);
    const QStringList& stack() const { return m_stack; }

private:
    QStringList m_stack;
};

// An absent object was used.
class NilObjectError final : public Error {
public:
    using Error::Error;
};

// A dictionary had no entry for the key asked for.
class KeyNotFoundError final : public Error {
public:
    using Error::Error;
};

// The frames of the current call stack, innermost first, without the `skip` innermost ones.
QStringList currentStack(int skip = 0);

} // namespace Errors
