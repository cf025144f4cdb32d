// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/StationEvent.h"

#include <QJsonDocument>

// Only the three end states count as final, so "accepted", "handed-over" and any unknown text read
// back from disk are never taken as the end of a job.
bool StationEvent::isFinal() const {
    return state == QLatin1String(Printed) || state == QLatin1String(Failed) ||
           state == QLatin1String(Cancelled);
}

// Time is written in UTC with milliseconds so that fromObject() reads back the same instant.
QJsonObject StationEvent::toObject() const {
    return {{QStringLiteral("Key"), key},
            {QStringLiteral("State"), state},
            {QStringLiteral("Printer"), printer},
            {QStringLiteral("JobId"), jobId},
            {QStringLiteral("Reason"), reason},
            {QStringLiteral("Time"), time.toUTC().toString(Qt::ISODateWithMs)}};
}

QByteArray StationEvent::toJson() const {
    return QJsonDocument(toObject()).toJson(QJsonDocument::Compact);
}

// Missing or mistyped members do not fail the read. They give empty strings, a jobId of 0 and an
// invalid time, so callers check what they rely on.
StationEvent StationEvent::fromObject(const QJsonObject& object) {
    StationEvent event;
    event.key = object.value(QStringLiteral("Key")).toString();
    event.state = object.value(QStringLiteral("State")).toString();
    event.printer = object.value(QStringLiteral("Printer")).toString();
    event.jobId = object.value(QStringLiteral("JobId")).toInt();
    event.reason = object.value(QStringLiteral("Reason")).toString();
    event.time =
        QDateTime::fromString(object.value(QStringLiteral("Time")).toString(), Qt::ISODateWithMs);
    return event;
}
