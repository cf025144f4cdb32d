// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

// What a station tells the central system about one job, on its events topic:
// {"Key","State","Printer","JobId","Reason","Time"}. The states follow the job: "accepted" once
// recorded, "handed-over" once CUPS has it, then "printed", "failed" or "cancelled". A message
// that is refused gets "failed" with the reason.
struct StationEvent {
    QString key;
    QString state;
    QString printer;
    int jobId = 0; // CUPS's job id, as JobStatus knows it; 0 while there is none
    QString reason;
    QDateTime time;

    // Whether no further event follows this one for its job.
    bool isFinal() const;

    QJsonObject toObject() const;
    QByteArray toJson() const;
    static StationEvent fromObject(const QJsonObject& object);

    static constexpr char Accepted[] = "accepted";
    static constexpr char HandedOver[] = "handed-over";
    static constexpr char Printed[] = "printed";
    static constexpr char Failed[] = "failed";
    static constexpr char Cancelled[] = "cancelled";
};
