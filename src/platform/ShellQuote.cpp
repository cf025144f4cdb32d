// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ShellQuote.h"

namespace Shell {
namespace {
bool isPlainChar(QChar c) {
    if (c.unicode() >= 128)
        return false;
    const char ch = char(c.unicode());
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
        return true;
    switch (ch) {
    case '_':
    case '.':
    case '/':
    case ':':
    case '@':
    case '%':
    case '+':
    case '=':
    case ',':
    case '-':
        return true;
    default:
        return false;
    }
}
} // namespace

QString quote(const QString& text) {
    bool plain = !text.isEmpty() && !text.startsWith(QLatin1Char('-'));
    for (QChar c : text) {
        if (!plain)
            break;
        plain = isPlainChar(c);
    }
    if (plain)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString commandLine(const QStringList& words) {
    QString line;
    for (const QString& word : words) {
        if (!line.isEmpty())
            line += QLatin1Char(' ');
        // A leading "-" is quoted only to keep paths from reading as options; the shell removes
        // the quotes again, so an option word is as safe plain.
        const bool option = word.size() > 1 && word.startsWith(QLatin1Char('-'));
        line += option && quote(word.mid(1)) == word.mid(1) ? word : quote(word);
    }
    return line;
}

} // namespace Shell
