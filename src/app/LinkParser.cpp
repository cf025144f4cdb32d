// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LinkParser.h"

#include "platform/TextRules.h"

#include <QStringList>

namespace UrlScheme {

Printing::JobParameters parseLink(const QString& link) {
    QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(link.toUtf8()));
    const qsizetype scheme = text.indexOf(QLatin1String("skvln://"), 0, Qt::CaseInsensitive);
    if (scheme >= 0)
        text.remove(scheme, 8);

    Printing::JobParameters parameters;
    const QStringList pieces = text.split(QLatin1Char('&'));
    for (const QString& piece : pieces) {
        const QString key = TextRules::foldCase(TextRules::field(piece, QStringLiteral("="), 1));
        parameters.insert(key, TextRules::field(piece, QStringLiteral("="), 2));
    }

    if (parameters.contains(QStringLiteral("url"))) {
        QString url = TextRules::after(text, QStringLiteral("url="), Qt::CaseInsensitive);
        for (const char* end : {"&printer=", "&notify=", "&sender="})
            url = TextRules::before(url, QString::fromLatin1(end), Qt::CaseInsensitive);
        parameters.insert(QStringLiteral("url"), url);
    }

    static const QStringList kept = {QStringLiteral("url"), QStringLiteral("printer"),
                                     QStringLiteral("sender"), QStringLiteral("notify"),
                                     QStringLiteral("file")};
    for (auto it = parameters.begin(); it != parameters.end();) {
        if (kept.contains(it.key()))
            ++it;
        else
            it = parameters.erase(it);
    }
    return parameters;
}

} // namespace UrlScheme
