// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkParser.h"

#include "platform/TextRules.h"

#include <QStringList>

namespace LinkParser {

JobParameters parse(const QString& link) {
    QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(link.toUtf8()));
    const qsizetype scheme = text.indexOf(QLatin1String("skvln://"), 0, Qt::CaseInsensitive);
    if (scheme >= 0)
        text.remove(scheme, 8);

    JobParameters parameters;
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

namespace {
bool startsWithNoCase(const QString& text, QLatin1StringView prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}
} // namespace

QString readShellPath(const QString& text) {
    QString path = text;
    if (path.size() >= 2 && path.startsWith(QLatin1Char('\'')) && path.endsWith(QLatin1Char('\'')))
        path = path.mid(1, path.size() - 2);
    QString result;
    result.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path.at(i) == QLatin1Char('\\') && i + 1 < path.size())
            ++i;
        result.append(path.at(i));
    }
    return result;
}

QString repairAddress(const QString& url) {
    // parse() has decoded the link already: a second decoding would turn the "%2B", "%26" and
    // "%25" of a signed address into other characters, and the server would refuse it.
    QString address = url;
    if (startsWithNoCase(address, QLatin1StringView("https//")))
        address = QStringLiteral("https://") + address.mid(7);
    if (startsWithNoCase(address, QLatin1StringView("http//")))
        address = QStringLiteral("http://") + address.mid(6);
    return address;
}

} // namespace LinkParser
