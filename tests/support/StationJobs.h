// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The jobs the station tests and the stations benchmark send, as a central system sends them.
namespace Stations {

// A small ZPL label that carries its key, so that the printer's bytes tell which job they are.
inline QByteArray label(const QString& key) {
    return "^XA^FO20,20^A0N,30,30^FD" + key.toUtf8() + "^FS^XZ\n";
}

// A job message for `printer`: its queue name or its description, as ListPrinters gives them.
inline QByteArray job(const QString& key, const QString& printer) {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("Key"), key},
                           {QStringLiteral("Printer"), printer},
                           {QStringLiteral("Data"), QString::fromUtf8(label(key))},
                           {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")}})
        .toJson(QJsonDocument::Compact);
}

} // namespace Stations
