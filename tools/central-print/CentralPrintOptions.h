// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What one run of central-print sends, and where: read from its command line, its password file
// or environment, and the label file itself.
struct CentralPrintOptions {
    QString host;
    int port = 1883;
    bool tls = false;
    QString caFile;
    QString user;
    QString password;
    QString station;
    QString printer; // exactly one of printer and role
    QString role;
    QString key; // empty: one is made up
    QString size;
    QString contentType;
    QByteArray data;
    bool wait = true;
    int timeoutSeconds = 120;
    int repeat = 1;

    static QString usage();
    // The options, or nothing with `problem` set when the command line cannot be used. `password`
    // is SKELVANE_BROKER_PASSWORD, taken when no password file is named.
    static std::optional<CentralPrintOptions> parse(const QStringList& arguments,
                                                    const QString& password, QString& problem);
};
