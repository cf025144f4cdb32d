// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Where and as whom a station connects to its broker.
struct BrokerOptions {
    QString host;
    int port = 1883;
    bool tls = false;
    QString caFile; // with tls: the authorities to trust; empty: the system's
    QString station;
    QString user;
    QString password;
    int keepAliveSeconds = 60;

    // From "mqtt://HOST[:PORT]" or "mqtts://HOST[:PORT]" and the other station settings; nothing
    // when the URL or the station name does not fit.
    static std::optional<BrokerOptions> from(const QString& url, const QString& station,
                                             const QString& user, const QString& password,
                                             const QString& caFile);

    QString clientId() const { return QStringLiteral("skelvane-") + station; }
    QString topic(const char* leaf) const {
        return QStringLiteral("skelvane/%1/%2").arg(station, QString::fromLatin1(leaf));
    }
};
