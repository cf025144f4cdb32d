// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/ZplSetSize.h"

#include "printing/ZplCharacters.h"

#include <cmath>
#include <cstring>

namespace Zpl {
namespace {

// Position of the first "^" + name (letter case ignored) at or after `from`; -1 when none.
qsizetype findCommand(const QByteArray& text, const char name[2], qsizetype from = 0) {
    const char* begin = text.constData();
    const char* end = begin + text.size();
    const char* p = begin + from;
    while (p < end) {
        const char* caret = static_cast<const char*>(std::memchr(p, '^', size_t(end - p)));
        if (!caret || end - caret < 3)
            return -1;
        if (upper(caret[1]) == name[0] && upper(caret[2]) == name[1])
            return caret - begin;
        p = caret + 1;
    }
    return -1;
}

// The first ^NAME gets `value` on a line of its own; the old value (the text up to the next
// caret, without white space around it) goes, white space after it stays.
QByteArray replaceFirst(const QByteArray& text, const char name[2], qint64 value) {
    const qsizetype at = findCommand(text, name);
    if (at < 0)
        return text;
    const qsizetype valueStart = at + 3;
    qsizetype next = text.indexOf('^', valueStart);
    if (next < 0)
        next = text.size();
    // A value of nothing but white space leaves all of it in place.
    qsizetype keepFrom = next;
    while (keepFrom > valueStart && isSpace(text[keepFrom - 1]))
        --keepFrom;
    const QByteArray number = QByteArray::number(value);
    QByteArray result;
    result.reserve(text.size() + number.size() + 8);
    result.append(text.constData(), at);
    result.append('\n').append('^').append(name, 2).append(number).append('\n');
    result.append(text.constData() + keepFrom, text.size() - keepFrom);
    return result;
}

} // namespace

qint64 dots(double inches, qint64 dpi) {
    const double value = std::round(inches * double(dpi));
    return std::isfinite(value) && std::fabs(value) <= 1e6 ? qint64(value) : 0;
}

QByteArray setSize(const QByteArray& zpl, qint64 dpi, double widthInches, double heightInches) {
    return replaceFirst(replaceFirst(zpl, "PW", dots(widthInches, dpi)), "LL",
                        dots(heightInches, dpi));
}

} // namespace Zpl
