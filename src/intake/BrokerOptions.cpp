// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/BrokerOptions.h"

#include <QRegularExpression>

std::optional<BrokerOptions> BrokerOptions::from(const QString& url, const QString& station,
                                                 const QString& user, const QString& password,
                                                 const QString& caFile) {
    static const QRegularExpression form(
        QStringLiteral(R"(^(mqtts?)://([A-Za-z0-9.-]{1,253})(?::([0-9]{1,5}))?/?$)"));
    // The station name goes into the client id and every topic, so it is kept to letters, digits,
    // underscores and hyphens.
    static const QRegularExpression name(QStringLiteral(R"(^[A-Za-z0-9_-]{1,64}$)"));
    const QRegularExpressionMatch match = form.match(url);
    if (!match.hasMatch() || !name.match(station).hasMatch())
        return std::nullopt;
    BrokerOptions options;
    options.tls = match.captured(1) == u"mqtts";
    options.host = match.captured(2);
    options.port = options.tls ? 8883 : 1883;
    if (!match.captured(3).isEmpty())
        options.port = match.captured(3).toInt();
    if (options.port < 1 || options.port > 65535)
        return std::nullopt;
    options.station = station;
    options.user = user;
    options.password = password;
    options.caFile = caFile;
    return options;
}
