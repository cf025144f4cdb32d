// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextRules.h"

namespace TextRules {

QString foldCase(QStringView text) {
    QString folded = text.toString();
    for (QChar& c : folded) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}

bool equalsNoCase(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    return foldCase(a) == foldCase(b);
}

QStringList lines(const QString& text) {
    QString normalized = text;
    normalized.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return normalized.split(QLatin1Char('\r'));
}

QString field(const QString& text, const QString& separator, int n) {
    if (n < 1 || separator.isEmpty())
        return n == 1 ? text : QString();
    qsizetype start = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0)
            return {};
        start = at + separator.size();
    }
    const qsizetype end = text.indexOf(separator, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString after(const QString& text, const QString& marker, Qt::CaseSensitivity cs) {
    const qsizetype at = text.indexOf(marker, 0, cs);
    return at < 0 ? QString() : text.mid(at + marker.size());
}

QString before(const QString& text, const QString& marker, Qt::CaseSensitivity cs) {
    const qsizetype at = text.indexOf(marker, 0, cs);
    return at < 0 ? text : text.left(at);
}

} // namespace TextRules
