// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/StationInbox.h"

#include "intake/DispatchQueue.h"
#include "intake/DownloadFolder.h"
#include "platform/Clock.h"
#include "printers/PrinterCatalog.h"
#include "printing/JobTracker.h"
#include "settings/SettingsStore.h"
#include "settings/StationRoles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QVariant>

#include <algorithm>

namespace {
// How the tracker names the origin of a station's jobs (DispatchQueue).
constexpr char OriginName[] = "Central Printing";
// Caps m_early, the tracker updates held for station jobs not yet followed. Past it, the entry
// with the smallest tracker key is dropped.
constexpr qsizetype MaxEarly = 1000;

// Member values are read as text whatever their JSON type, as the web service reads them.
QString memberText(const QJsonObject& object, const QString& key) {
    // A number 3 becomes "3" and true becomes "true". A missing member gives an empty string, so
    // presence is checked with contains() where it matters.
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// The catalog's own lookup is tried first, then any printer whose queue name matches, so a station
// may use either name. A null ref means nothing matched.
PrinterRef printerNamed(const PrinterCatalog& catalog, const QString& name) {
    if (PrinterRef printer = catalog.printer(name))
        return printer;
    for (const PrinterRef& printer : catalog.table().printers()) {
        if (printer->queueName() == name)
            return printer;
    }
    return {};
}

// Matching ignores case. A printer for which the catalog lists no sizes is treated as having none,
// so any named size is not found.
PaperSizeRef sizeNamed(const PrinterCatalog& catalog, const QString& printer, const QString& name) {
    for (const PaperSizeRef& size : catalog.paperSizes(printer).value_or(QList<PaperSizeRef>())) {
        if (size->name().compare(name, Qt::CaseInsensitive) == 0)
            return size;
    }
    return {};
}
} // namespace

// The tracker is connected here rather than in start(), so station-origin updates that arrive
// before a hand-over is followed are still collected in m_early.
StationInbox::StationInbox(const Services& services, const QString& folder, QObject* parent)
    : QObject(parent), m_services(services), m_spool(folder) {
    if (m_services.tracker) {
        connect(m_services.tracker, &JobTracker::jobChanged, this, &StationInbox::onJobChanged);
    }
}

// Always returns true: a refused message is answered with a failed event and is not to be sent
// again. The event carries an empty tag and nothing is written to the spool for it.
bool StationInbox::refuse(const QString& key, const QString& reason) {
    StationEvent event;
    event.key = key;
    event.state = QString::fromLatin1(StationEvent::Failed);
    event.reason = reason;
    event.time = m_services.clock.now();
    emitEvent(event, {});
    return true;
}

// Checks run in a fixed order, and only a failed spool write returns false. For example, a 70 MiB
// payload is refused as over 64 MiB (MaxMessageBytes >> 20) before any parsing.
bool StationInbox::receive(const QByteArray& payload) {
    if (payload.size() > MaxMessageBytes) {
        return refuse({},
                      QStringLiteral("Jobs Over %1 MiB Are Not Taken").arg(MaxMessageBytes >> 20));
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse({}, QStringLiteral("Job Is Not A JSON Object"));
    const QJsonObject object = document.object();

    const QString key = memberText(object, QStringLiteral("Key"));
    if (key.isEmpty())
        return refuse({}, QStringLiteral("No Key"));
    if (key.size() > MaxKeyLength)
        return refuse({}, QStringLiteral("Key Longer Than %1 Characters").arg(MaxKeyLength));
    // The same key always gives the same id and so the same spool files. This is how a repeat is
    // recognised through contains().
    const QString id = StationSpool::idOf(key);
    // The repeat is tagged with the id only when its event is final, so the broker's
    // acknowledgement can mark it told. An entry that exists but cannot be read is answered with
    // nothing, yet still counts as received.
    if (m_spool.contains(id)) {
        // A repeat: the broker sent it again, or the central system did.
        if (const auto entry = m_spool.read(id))
            emitEvent(entry->last, entry->last.isFinal() ? id : QString());
        return true;
    }

    const bool hasPrinter = object.contains(QStringLiteral("Printer"));
    const bool hasRole = object.contains(QStringLiteral("Role"));
    // Exactly one of Printer and Role must be present. Both gives the first reason, neither the
    // second.
    if (hasPrinter == hasRole) {
        return refuse(key, hasPrinter ? QStringLiteral("Give Either Printer Or Role")
                                      : QStringLiteral("No Printer Specified"));
    }
    PrinterRef printer;
    QString sizeName;
    // A role supplies both the queue and a default size, and the size is overridden below by an
    // explicit PaperSize.
    if (hasRole) {
        const QString roleName = memberText(object, QStringLiteral("Role"));
        const auto role = StationRoles::find(m_services.settings.brokerRoles(), roleName);
        if (!role)
            return refuse(key, QStringLiteral("Role Not Found"));
        printer = printerNamed(m_services.catalog, role->queue);
        sizeName = role->size;
    } else {
        printer = printerNamed(m_services.catalog, memberText(object, QStringLiteral("Printer")));
    }
    if (!printer)
        return refuse(key, QStringLiteral("Printer Not Connected"));
    // A PaperSize member replaces the role's size even when empty. An empty size means the
    // printer's own and is not checked.
    if (object.contains(QStringLiteral("PaperSize")))
        sizeName = memberText(object, QStringLiteral("PaperSize"));
    if (!sizeName.isEmpty() && !sizeNamed(m_services.catalog, printer->description(), sizeName))
        return refuse(key, QStringLiteral("Size Not Found"));
    if (!object.contains(QStringLiteral("Data"))) {
        return refuse(key, object.contains(QStringLiteral("URL"))
                               ? QStringLiteral("Station Jobs Carry Their Label In Data")
                               : QStringLiteral("No Data"));
    }
    if (!object.contains(QStringLiteral("ContentType")))
        return refuse(key, QStringLiteral("No ContentType For Data"));

    StationSpool::Entry entry;
    entry.id = id;
    entry.key = key;
    entry.printer = printer->description();
    entry.queue = printer->queueName();
    entry.size = sizeName;
    // read() later takes back only an extension of one to eight lowercase letters. Any other value
    // makes the entry unreadable.
    entry.extension =
        DownloadFolder::typeExtension(memberText(object, QStringLiteral("ContentType")));
    entry.name = key.left(80);
    entry.receivedAt = m_services.clock.now();
    entry.last.key = key;
    entry.last.state = QString::fromLatin1(StationEvent::Accepted);
    entry.last.printer = entry.printer;
    entry.last.time = entry.receivedAt;
    // On false, add() has left neither file, so the broker's next delivery starts afresh. No event
    // is sent.
    if (!m_spool.add(entry, memberText(object, QStringLiteral("Data")).toUtf8()))
        return false;
    // The accepted event follows the write to disk. Before start() the job is not dispatched here;
    // start() finds its label in the spool and dispatches it then.
    emitEvent(entry.last, {});
    if (m_started)
        dispatch(entry);
    return true;
}

// Runs once. load() returns entries oldest first, and each is resumed according to what its files
// and last event show.
void StationInbox::start() {
    if (m_started)
        return;
    m_started = true;
    for (StationSpool::Entry& entry : m_spool.load(m_services.clock.now())) {
        if (entry.last.isFinal()) {
            // Its final event may have been lost with the last run.
            if (!m_spool.told().contains(entry.id))
                emitEvent(entry.last, entry.id);
        } else if (m_spool.hasLabel(entry)) {
            // Never handed over, or CUPS never received it whole: the journal left the label.
            dispatch(entry);
        } else if (entry.attempt > 0 && m_services.tracker) {
            // Handed over before the last run ended: its job is found by its identity.
            const int trackerKey =
                m_services.tracker->follow({m_spool.labelPath(entry),
                                            entry.name,
                                            entry.queue,
                                            entry.printer,
                                            QString::fromLatin1(OriginName),
                                            entry.extension == QLatin1String("pdf"),
                                            {},
                                            entry.submission(),
                                            false});
            follow(entry.id, trackerKey);
        } else {
            // Reached without a tracker, or with no label and no recorded attempt. Only the
            // hand-over can be told.
            tell(entry, QString::fromLatin1(StationEvent::HandedOver));
        }
    }
}

// The entry is taken by value because its attempt is changed here. The printer is looked up by the
// description stored at receipt.
void StationInbox::dispatch(StationSpool::Entry entry) {
    const PrinterRef printer = printerNamed(m_services.catalog, entry.printer);
    if (!printer) {
        m_spool.removeLabel(entry);
        tell(entry, QString::fromLatin1(StationEvent::Failed),
             QStringLiteral("Printer Not Connected"));
        return;
    }
    // The attempt is recorded before lpr runs, so that a restart looks for this submission.
    ++entry.attempt;
    // For example, attempt 0 becomes 1 and the submission is "ID-1". A later hand-over of the same
    // job would carry "ID-2".
    m_spool.update(entry);
    const PaperSizeRef size = entry.size.isEmpty()
                                  ? PaperSizeRef()
                                  : sizeNamed(m_services.catalog, entry.printer, entry.size);
    DispatchRequest request;
    request.item = FileItem(m_spool.labelPath(entry));
    request.origin = PrintOrigin::Station;
    request.target = PrintTarget{printer, size};
    request.name = entry.name;
    request.submission = entry.submission();
    // Only the id is captured, and onDispatched() re-reads the entry. The QPointer keeps a result
    // that arrives after this inbox is destroyed from reaching it.
    request.done = [self = QPointer<StationInbox>(this),
                    id = entry.id](const DispatchResult& result) {
        if (self)
            self->onDispatched(id, result);
    };
    m_services.queue.enqueue(std::move(request));
}

// An entry gone from the spool is told nothing more. When the dispatch handed something over, the
// first tracker job is followed, or without a tracker only the hand-over is told.
void StationInbox::onDispatched(const QString& id, const DispatchResult& result) {
    std::optional<StationSpool::Entry> entry = m_spool.read(id);
    if (!entry)
        return;
    if (result.handedOver > 0) {
        if (m_services.tracker && !result.jobs.isEmpty())
            follow(id, result.jobs.constFirst());
        else
            tell(*entry, QString::fromLatin1(StationEvent::HandedOver));
        return;
    }
    // The label is removed only when nothing was handed over. Several problems are joined, for
    // example "A; B".
    m_spool.removeLabel(*entry);
    if (result.cancelled) {
        tell(*entry, QString::fromLatin1(StationEvent::Cancelled));
        return;
    }
    tell(*entry, QString::fromLatin1(StationEvent::Failed),
         result.problems.isEmpty() ? QStringLiteral("Not Printed")
                                   : result.problems.join(QStringLiteral("; ")));
}

// m_following is set before the replay so that onJobChanged() finds the job. A held early update
// is consumed; otherwise the tracker's current view is used. Both callers reach this only with a
// tracker.
void StationInbox::follow(const QString& id, int trackerKey) {
    // Told from here on as the tracker reads CUPS: its id, then how it ended.
    m_following.insert(trackerKey, id);
    if (const auto early = m_early.constFind(trackerKey); early != m_early.cend()) {
        const TrackedJob job = *early;
        m_early.erase(early);
        onJobChanged(job);
    } else if (const auto job = m_services.tracker->job(trackerKey)) {
        onJobChanged(*job);
    }
}

// An update for an unfollowed job of station origin is kept, and a later update for the same key
// replaces it. Other origins are ignored.
void StationInbox::onJobChanged(const TrackedJob& job) {
    const auto following = m_following.constFind(job.key);
    if (following == m_following.cend()) {
        if (job.origin == QLatin1String(OriginName)) {
            m_early.insert(job.key, job);
            // Keys grow with each hand-over: the smallest is the oldest.
            if (m_early.size() > MaxEarly)
                m_early.remove(*std::min_element(m_early.keyBegin(), m_early.keyEnd()));
        }
        return;
    }
    const QString id = *following;
    std::optional<StationSpool::Entry> entry = m_spool.read(id);
    if (!entry) {
        m_following.remove(job.key);
        return;
    }
    // The hand-over with its CUPS id is told once per tracker key. It is skipped when the last
    // event already says handed-over with the same id, as after a restart.
    if (job.id > 0 && !m_handOverTold.contains(job.key)) {
        m_handOverTold.insert(job.key);
        if (entry->last.state != QLatin1String(StationEvent::HandedOver) ||
            entry->last.jobId != job.id)
            tell(*entry, QString::fromLatin1(StationEvent::HandedOver), {}, job.id);
    }
    QString state;
    QString reason;
    switch (job.state) {
    case TrackedJob::State::Printed:
        state = QString::fromLatin1(StationEvent::Printed);
        // "Delivered — printer reports: …" while the printer holds the labels.
        if (!job.printerProblem.isEmpty())
            reason = job.stateText();
        break;
    case TrackedJob::State::Failed:
        state = QString::fromLatin1(StationEvent::Failed);
        reason = job.reason;
        break;
    case TrackedJob::State::Cancelled:
        state = QString::fromLatin1(StationEvent::Cancelled);
        reason = job.reason;
        break;
    default:
        break;
    }
    // A job the tracker still marks as followed, without an end state, stays followed for its next
    // update.
    if (state.isEmpty() && job.followed)
        return;
    // From here the tracker key is finished with, whether or not an end state was found.
    m_following.remove(job.key);
    m_handOverTold.remove(job.key);
    if (state.isEmpty()) {
        // CUPS never showed its job: it was handed over, and nothing more is known.
        if (entry->last.state != QLatin1String(StationEvent::HandedOver))
            tell(*entry, QString::fromLatin1(StationEvent::HandedOver));
        return;
    }
    tell(*entry, state, reason, job.id);
}

// A jobId of -1 keeps the stored id, and 0 or more replaces it. The reason is always replaced, so
// an empty one clears an earlier one. The spool is updated before emitting so a restart re-tells
// this event.
void StationInbox::tell(StationSpool::Entry& entry, const QString& state, const QString& reason,
                        int jobId) {
    entry.last.key = entry.key;
    entry.last.state = state;
    entry.last.printer = entry.printer;
    if (jobId >= 0)
        entry.last.jobId = jobId;
    entry.last.reason = reason;
    entry.last.time = m_services.clock.now();
    m_spool.update(entry);
    emitEvent(entry.last, entry.last.isFinal() ? entry.id : QString());
}

void StationInbox::emitEvent(const StationEvent& event, const QString& id) {
    Q_EMIT this->event(event.toJson(), id);
}

// Passes straight to the spool, which records the id in memory and in told.log.
void StationInbox::noteTold(const QString& id) {
    m_spool.noteTold(id);
}
