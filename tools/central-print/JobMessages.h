// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct CentralPrintOptions;

// The messages of central printing as the central side writes and reads them: the job published
// on skelvane/NAME/jobs and the events the station answers with on skelvane/NAME/events.
namespace JobMessages {

// The most a job message may be; the station refuses a larger one.
inline constexpr qsizetype MaxMessageBytes = 64 * 1024 * 1024;

QStringList contentTypes();
// The content type of a label file by its extension; empty when it has none of them.
QString contentTypeOf(const QString& path);
// A content type as given ("x-application/zpl", or only "zpl"); empty when it is none of them.
QString contentTypeNamed(const QString& text);

// A key nobody else uses: the time in UTC and random digits.
QString madeUpKey();
// The keys of the jobs to publish: KEY, or KEY-1 … KEY-N for a repeat.
QStringList keysFor(const QString& key, int repeat);
QByteArray jobMessage(const CentralPrintOptions& options, const QString& key);

struct Event {
    QString key;
    QString state;
    QString printer;
    qint64 jobId = 0;
    QString reason;
};
// An event, or nothing when the payload is not an event object.
std::optional<Event> readEvent(const QByteArray& payload);
// "printed on Desk 4 (job 12): Delivered — printer reports: out of paper"
QString eventLine(const Event& event);
// Whether the job's story ends with this state: printed, failed or cancelled.
bool isFinal(const QString& state);

} // namespace JobMessages
