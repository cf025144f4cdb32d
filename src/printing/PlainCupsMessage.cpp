// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/PlainCupsMessage.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool mentionsAny(const QString& lower, std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&lower](const char* part) { return lower.contains(QLatin1String(part)); });
}

// "/usr/lib/cups/filter/NAME failed" and the like: a program of CUPS's own folder that failed.
bool cupsProgramFailed(const QString& lower, const char* kind) {
    static const QRegularExpression program(QStringLiteral("/cups/(\\w+)/\\S+ failed"));
    const QRegularExpressionMatch match = program.match(lower);
    return match.hasMatch() && match.captured(1) == QLatin1String(kind);
}

} // namespace

namespace PlainCupsMessage {

bool saysUnreachable(const QString& message) {
    return mentionsAny(message.toLower(),
                       {"not exist or is unavailable", "not responding", "unable to locate",
                        "unable to connect", "waiting for printer to become available",
                        "connection refused", "network host", "unreachable", "in use", "is busy",
                        "offline"});
}

QString of(const QString& message) {
    const QString lower = message.toLower();
    if (cupsProgramFailed(lower, "filter") ||
        mentionsAny(lower, {"filter failed", "unable to convert", "no filter",
                            "document-format-not-supported", "unsupported document-format"}))
        return QStringLiteral("CUPS could not convert the file for this printer.");
    if (mentionsAny(lower, {"loadfilename failed", "trailer dictionary", "couldn't read xref",
                            "syntax error", "not a pdf"}))
        return QStringLiteral("The file could not be read as a PDF.");
    if (saysUnreachable(message))
        return QStringLiteral("The printer does not answer.");
    if (cupsProgramFailed(lower, "backend") ||
        mentionsAny(lower, {"backend failed", "backend returned", "backend stopped"}))
        return QStringLiteral("The connection to the printer failed.");
    // Anything else is CUPS's own short text: its first line, cut to a length that reads.
    const QString line = message.section(QLatin1Char('\n'), 0, 0).simplified();
    if (line.size() <= MaxLength)
        return line;
    QString head = line.left(MaxLength - 1);
    if (head.back().isHighSurrogate())
        head.chop(1);
    return head + QChar(0x2026);
}

} // namespace PlainCupsMessage
