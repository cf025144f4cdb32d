// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QList>

// The comma-separated parameters of one ZPL command. A missing or blank parameter takes its
// default; numbers are clamped to the range the command allows.
class CommandArgs {
public:
    CommandArgs(const char* begin, const char* end);

    qsizetype count() const { return m_args.size(); }
    // The parameter as written, spaces around it removed; empty when absent.
    QByteArrayView text(qsizetype i) const;
    bool has(qsizetype i) const { return !text(i).isEmpty(); }
    // The leading integer (a sign allowed), clamped to [min, max]; `fallback` when absent or
    // not a number.
    qint64 integer(qsizetype i, qint64 fallback, qint64 min, qint64 max) const;
    double number(qsizetype i, double fallback, double min, double max) const;
    // The first byte, upper-cased; `fallback` when absent.
    char letter(qsizetype i, char fallback) const;
    // Y or N as a yes or no; `fallback` otherwise.
    bool yes(qsizetype i, bool fallback) const;

private:
    QList<QByteArrayView> m_args;
};
