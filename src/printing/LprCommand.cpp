// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/LprCommand.h"

namespace LprCommand {
namespace {
// A relative path that starts with "-" would be read as an option.
QString pathWord(const QString& path) {
    return path.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + path : path;
}
} // namespace

QStringList raw(const QString& queue, const QString& path) {
    return {QStringLiteral("lpr"), QStringLiteral("-P"), queue, QStringLiteral("-l"),
            pathWord(path)};
}

QStringList pdf(const QString& queue, const QString& path, const QString& mediaKeyword) {
    QStringList words{QStringLiteral("lpr"), QStringLiteral("-P"), queue,
                      pathWord(path),        QStringLiteral("-o"), QStringLiteral("fit-to-page")};
    if (!mediaKeyword.isEmpty())
        words << QStringLiteral("-o") << QStringLiteral("media=") + mediaKeyword;
    return words;
}

} // namespace LprCommand
