// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/DispatchResult.h"
#include "intake/StationEvent.h"
#include "intake/StationSpool.h"
#include "printing/TrackedJob.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class Clock;
class DispatchQueue;
class JobTracker;
class PrinterCatalog;
class SettingsStore;

// The jobs the central system sends a station, from the broker to the printer, each printed
// once. A job is recorded in the spool before the broker hears that it arrived; a repeat of its
// key prints nothing and tells the key's latest event again. Jobs go through the same dispatch
// as a web request, one hand-over each, with a CUPS identity made from the key and attempt, so
// that after a crash the job is found in CUPS rather than printed again (the print journal
// settles a hand-over cut short). Every step is told as an event.
class StationInbox final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StationInbox)
public:
    struct Services {
        const SettingsStore& settings;
        PrinterCatalog& catalog;
        DispatchQueue& queue;
        JobTracker* tracker; // none: jobs are told up to their hand-over
        const Clock& clock;
    };

    static constexpr qsizetype MaxMessageBytes = 64LL * 1024 * 1024;
    static constexpr qsizetype MaxKeyLength = 200;

    StationInbox(const Services& services, const QString& folder, QObject* parent = nullptr);

    // Takes one message of the jobs topic: recorded, or refused with a "failed" event. False only
    // when it could not be recorded: the broker is to send it again.
    bool receive(const QByteArray& payload);
    // From now on jobs go to the dispatch, those the last run left first. Called once the
    // printers are known and the print journal is settled.
    void start();
    bool isStarted() const { return m_started; }

    // The broker took the final event tagged `id`.
    void noteTold(const QString& id);
    const StationSpool& spool() const { return m_spool; }

Q_SIGNALS:
    // An event for the events topic; `tag` is set on a job's final event (noteTold()).
    void event(const QByteArray& json, const QString& tag);

private:
    bool refuse(const QString& key, const QString& reason);
    void dispatch(StationSpool::Entry entry);
    void onDispatched(const QString& id, const DispatchResult& result);
    void follow(const QString& id, int trackerKey);
    void onJobChanged(const TrackedJob& job);
    void tell(StationSpool::Entry& entry, const QString& state, const QString& reason = {},
              int jobId = -1);
    void emitEvent(const StationEvent& event, const QString& id);

    Services m_services;
    StationSpool m_spool;
    bool m_started = false;
    // Tracker key -> job id, for jobs handed over and not ended; `m_handOverTold` those whose
    // hand-over has been told with its CUPS id.
    QHash<int, QString> m_following;
    QSet<int> m_handOverTold;
    // What the tracker told of station jobs before their dispatch ended (it ends after the pause
    // that follows the hand-over), by tracker key: the latest of each, the oldest giving way.
    QHash<int, TrackedJob> m_early;
};
