// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/LprCommand.h"

#include <QUuid>

namespace LprCommand {
namespace {
// A relative path that starts with "-" would be read as an option.
QString pathWord(const QString& path) {
    return path.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + path : path;
}

QStringList identified(const QString& title, const QString& submission) {
    QStringList words;
    if (!submission.isEmpty())
        words << QStringLiteral("-o")
              << QString::fromLatin1(SubmissionAttribute) + QLatin1Char('=') + submission;
    if (!title.isEmpty())
        words << QStringLiteral("-T") << title;
    return words;
}
} // namespace

QStringList raw(const QString& queue, const QString& path, const QString& title,
                const QString& submission) {
    return QStringList{QStringLiteral("lpr"), QStringLiteral("-P"), queue, QStringLiteral("-l")} +
           identified(title, submission) + QStringList{pathWord(path)};
}

QStringList pdf(const QString& queue, const QString& path, const QString& mediaKeyword,
                const QString& title, const QString& submission) {
    QStringList words = QStringList{QStringLiteral("lpr"), QStringLiteral("-P"), queue} +
                        identified(title, submission);
    words << pathWord(path) << QStringLiteral("-o") << QStringLiteral("fit-to-page");
    if (!mediaKeyword.isEmpty())
        words << QStringLiteral("-o") << QStringLiteral("media=") + mediaKeyword;
    return words;
}

QString newSubmission() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace LprCommand
