// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/CommandArgs.h"

#include "printing/ZplCharacters.h"

#include <algorithm>

namespace {

// The same bound as the commands' own: no parameter of a label needs more.
constexpr qsizetype MaxArgs = 64;

QByteArrayView trimmed(const char* b, const char* e) {
    while (b < e && Zpl::isSpace(*b))
        ++b;
    while (e > b && Zpl::isSpace(e[-1]))
        --e;
    return QByteArrayView(b, e - b);
}

} // namespace

CommandArgs::CommandArgs(const char* begin, const char* end) {
    const char* from = begin;
    for (const char* p = begin; p < end && m_args.size() < MaxArgs - 1; ++p) {
        if (*p == ',') {
            m_args.append(trimmed(from, p));
            from = p + 1;
        }
    }
    m_args.append(trimmed(from, end));
}

QByteArrayView CommandArgs::text(qsizetype i) const {
    return i >= 0 && i < m_args.size() ? m_args[i] : QByteArrayView();
}

qint64 CommandArgs::integer(qsizetype i, qint64 fallback, qint64 min, qint64 max) const {
    const QByteArrayView t = text(i);
    qsizetype p = 0;
    const bool negative = !t.isEmpty() && t[0] == '-';
    if (!t.isEmpty() && (t[0] == '-' || t[0] == '+'))
        ++p;
    if (p >= t.size() || !Zpl::isDigit(t[p]))
        return fallback;
    qint64 value = 0;
    for (; p < t.size() && Zpl::isDigit(t[p]); ++p)
        value = std::min<qint64>(value * 10 + (t[p] - '0'), qint64(1) << 40);
    return std::clamp(negative ? -value : value, min, max);
}

double CommandArgs::number(qsizetype i, double fallback, double min, double max) const {
    const QByteArrayView t = text(i);
    if (t.isEmpty() || t.size() > 32)
        return fallback;
    // QByteArray reads numbers without the locale: a label's "2.5" is two and a half anywhere.
    bool ok = false;
    const double value = t.toByteArray().toDouble(&ok);
    if (!ok || !(value == value))
        return fallback;
    return std::clamp(value, min, max);
}

char CommandArgs::letter(qsizetype i, char fallback) const {
    const QByteArrayView t = text(i);
    return t.isEmpty() ? fallback : Zpl::upper(t[0]);
}

bool CommandArgs::yes(qsizetype i, bool fallback) const {
    const char c = letter(i, '\0');
    return c == 'Y' ? true : c == 'N' ? false : fallback;
}
