// SPDX-License-Identifier: GPL-3.0-or-later
#include "JobMessages.h"

#include "CentralPrintOptions.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <array>
#include <utility>

namespace {

// Extension and content type, as the station's dispatch knows them.
const std::array<std::pair<const char*, const char*>, 6> Types = {{
    {"zpl", "x-application/zpl"},
    {"epl", "x-application/epl"},
    {"dpl", "x-application/dpl"},
    {"tspl", "x-application/tspl"},
    {"cpl", "x-application/cpl"},
    {"pdf", "application/pdf"},
}};

} // namespace

namespace JobMessages {

QStringList contentTypes() {
    QStringList types;
    for (const auto& [extension, type] : Types)
        types.append(QString::fromLatin1(type));
    return types;
}

QString contentTypeOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const auto& [extension, type] : Types) {
        if (suffix == QLatin1String(extension))
            return QString::fromLatin1(type);
    }
    return {};
}

QString contentTypeNamed(const QString& text) {
    const QString wanted = text.toLower();
    for (const auto& [extension, type] : Types) {
        if (wanted == QLatin1String(type) || wanted == QLatin1String(extension))
            return QString::fromLatin1(type);
    }
    return {};
}

QString madeUpKey() {
    const QString time =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    const quint64 random = QRandomGenerator::system()->generate64();
    return time + QLatin1Char('-') + QString::number(random & 0xffffffffffULL, 16);
}

QStringList keysFor(const QString& key, int repeat) {
    if (repeat <= 1)
        return {key};
    QStringList keys;
    keys.reserve(repeat);
    for (int n = 1; n <= repeat; ++n)
        keys.append(key + QLatin1Char('-') + QString::number(n));
    return keys;
}

QByteArray jobMessage(const CentralPrintOptions& options, const QString& key) {
    QJsonObject job{{QStringLiteral("Key"), key},
                    {QStringLiteral("Data"), QString::fromUtf8(options.data)},
                    {QStringLiteral("ContentType"), options.contentType}};
    if (!options.printer.isEmpty())
        job.insert(QStringLiteral("Printer"), options.printer);
    else
        job.insert(QStringLiteral("Role"), options.role);
    if (!options.size.isEmpty())
        job.insert(QStringLiteral("PaperSize"), options.size);
    return QJsonDocument(job).toJson(QJsonDocument::Compact);
}

std::optional<Event> readEvent(const QByteArray& payload) {
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QString state = object.value(QStringLiteral("State")).toString();
    if (state.isEmpty())
        return std::nullopt;
    Event event;
    event.key = object.value(QStringLiteral("Key")).toString();
    event.state = state;
    event.printer = object.value(QStringLiteral("Printer")).toString();
    event.jobId = object.value(QStringLiteral("JobId")).toInteger();
    event.reason = object.value(QStringLiteral("Reason")).toString();
    return event;
}

QString eventLine(const Event& event) {
    QString line = event.state;
    if (!event.printer.isEmpty())
        line += QStringLiteral(" on ") + event.printer;
    if (event.jobId > 0)
        line += QStringLiteral(" (job %1)").arg(event.jobId);
    if (!event.reason.isEmpty())
        line += QStringLiteral(": ") + event.reason;
    // One event, one line, whatever the station's words hold.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

bool isFinal(const QString& state) {
    return state == u"printed" || state == u"failed" || state == u"cancelled";
}

} // namespace JobMessages
