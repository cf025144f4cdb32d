// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/DispatchQueue.h"

#include "intake/AfterPrint.h"
#include "intake/ChoiceTitle.h"
#include "intake/FileGathering.h"
#include "intake/PrintJournal.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "printers/PrinterChooser.h"
#include "printing/JobTracker.h"
#include "printing/LabelLanguage.h"
#include "printing/LabelPrinter.h"
#include "printing/LprCommand.h"
#include "settings/SettingsStore.h"

#include <QFileInfo>

namespace {
QString originName(PrintOrigin origin) {
    switch (origin) {
    case PrintOrigin::Dropped:
        return QStringLiteral("Dropped");
    case PrintOrigin::WatchFolder:
        return QStringLiteral("Watch Folder");
    case PrintOrigin::RemoteJob:
        return QStringLiteral("Link");
    case PrintOrigin::WebRequest:
        return QStringLiteral("Web Request");
    case PrintOrigin::Station:
        return QStringLiteral("Central Printing");
    }
    return {};
}

bool isInteractive(const DispatchRequest& request) {
    return request.origin != PrintOrigin::WatchFolder;
}
} // namespace

DispatchQueue::DispatchQueue(const Services& services, QObject* parent)
    : QObject(parent), m_services(services), m_batch(services.settings, services.notifier),
      m_watched(services.writes, services.alerts, services.clock) {
    m_pause.setSingleShot(true);
    m_pause.setInterval(100);
    connect(&m_pause, &QTimer::timeout, this, &DispatchQueue::step);
    connect(&m_batch, &Batch::endDue, this, &DispatchQueue::onBatchEndDue);
    connect(&m_services.chooser, &PrinterChooser::askingStarted, &m_batch, &Batch::holdEndTimer);
    connect(&m_services.chooser, &PrinterChooser::askingFinished, &m_batch,
            &Batch::releaseEndTimer);
}

void DispatchQueue::enqueue(DispatchRequest request) {
    m_queue.append(std::move(request));
    pump();
}

void DispatchQueue::setOnHold(bool onHold) {
    m_onHold = onHold;
    pump();
}

bool DispatchQueue::hasWatchFolderWork() const {
    if (m_parked || (m_current && !isInteractive(m_current->request)))
        return true;
    return std::any_of(m_queue.cbegin(), m_queue.cend(),
                       [](const DispatchRequest& request) { return !isInteractive(request); });
}

bool DispatchQueue::hasInteractiveWork() const {
    return std::any_of(m_queue.cbegin(), m_queue.cend(), isInteractive);
}

// The batch never ends while a dispatch is running or waiting; the dispatch then starts the
// period anew once the queue is empty.
void DispatchQueue::onBatchEndDue() {
    if (isBusy()) {
        m_endDeferred = true;
        return;
    }
    m_batch.end();
    if (m_tracker)
        m_tracker->announced(std::exchange(m_batchJobs, {}));
}

// Starts waiting dispatches until one pauses or the queue is empty: interactive ones first, then
// a parked watched-folder dispatch, then the rest in order. A loop, so a run of dispatches that
// finish at once does not recurse.
void DispatchQueue::pump() {
    if (m_pumping || m_onHold)
        return;
    m_pumping = true;
    while (!m_current) {
        const auto interactive = std::find_if(m_queue.begin(), m_queue.end(), isInteractive);
        if (interactive != m_queue.end()) {
            DispatchRequest request = std::move(*interactive);
            m_queue.erase(interactive);
            start(std::move(request));
        } else if (m_parked) {
            m_current = std::exchange(m_parked, std::nullopt);
            step();
        } else if (!m_queue.isEmpty()) {
            start(m_queue.takeFirst());
        } else {
            break;
        }
    }
    m_pumping = false;
}

void DispatchQueue::start(DispatchRequest request) {
    m_current = Work{std::move(request), {}, 0, std::nullopt, {}};
    m_batch.startEndTimer(false);
    Work& work = *m_current;
    work.files = m_services.gathering.gather(work.request.item, work.request.origin);
    if (!isInteractive(work.request)) {
        leaveOutMoveFolder(work);
        m_watched.beginLook(work.request.item.nativePath());
    }
    step();
}

// Files moved into a folder inside the watched one would be printed again at every tick.
void DispatchQueue::leaveOutMoveFolder(Work& work) const {
    if (m_services.settings.deleteAfterPrint())
        return;
    const QString moveFolder =
        QFileInfo(m_services.settings.watchMoveLocation()).canonicalFilePath();
    if (moveFolder.isEmpty())
        return;
    const QString prefix = moveFolder + QLatin1Char('/');
    work.files.removeIf([&](const FoundFile& found) {
        const QString path = QFileInfo(found.path()).canonicalFilePath();
        return path == moveFolder || path.startsWith(prefix);
    });
}

// Goes through the files until one is on its way (lpr running, or the printer choice waiting
// for the user) or none is left. What ends the wait calls step() again: the next file follows.
void DispatchQueue::step() {
    Work& work = *m_current;
    const bool watched = !isInteractive(work.request);
    while (work.next < work.files.size()) {
        if (watched && hasInteractiveWork()) {
            m_parked = std::exchange(m_current, std::nullopt);
            pump();
            return;
        }
        if (isPassedOver(work, work.files[work.next])) {
            ++work.next;
            continue;
        }
        // The printer is chosen once there is a file to print: asking at every look at an empty
        // folder would bring the choice dialog back every second.
        if (!work.target && !chooseTarget(work))
            return; // the user's answer goes on with this very file
        if (!work.target) {
            dropRest(work);
            break;
        }
        if (printNext(work))
            return;
    }
    finish();
}

// Only regular files: folders named like label files, pipes and devices are passed over. A PDF
// that the settings keep from printing is left alone rather than counted and removed.
bool DispatchQueue::isPassedOver(const Work& work, const FoundFile& found) {
    const QString path = found.path();
    return (!isInteractive(work.request) && !m_watched.isReady(path)) || path.isEmpty() ||
           !QFileInfo(path).isFile() ||
           (LabelLanguage::isPdf(found.language()) && !m_services.settings.pdfsAllowed());
}

// Hands the file at work.next to CUPS; true when lpr was started (its end goes on).
bool DispatchQueue::printNext(Work& work) {
    const FoundFile found = work.files[work.next++];
    if (printOne(work, found))
        return true;
    holdIfStaying(work, found.path());
    return false;
}

// True when the choice is made (work.target then tells it); false while the user is asked.
bool DispatchQueue::chooseTarget(Work& work) {
    Alerts::Capture capture(m_services.alerts);
    m_choosing = true;
    m_chosen = false;
    m_services.chooser.choose(m_batch.selection(), work.request.target, choiceTitle(work), this,
                              [this](const PrinterChooser::Choice& choice) {
                                  m_current->target = choice.target;
                                  m_current->result.cancelled = choice.cancelled;
                                  m_chosen = true;
                                  if (!m_choosing)
                                      onChosenLater();
                              });
    m_choosing = false;
    work.result.problems += capture.texts();
    return m_chosen;
}

// The dialog names the file about to print and counts the others its answer covers. Only a
// dialog needs it, and counting looks at every file left.
QString DispatchQueue::choiceTitle(const Work& work) {
    if ((work.request.target && work.request.target->printer) || !m_services.settings.askPrinter())
        return {};
    const auto rest = work.files.cbegin() + work.next + 1;
    const qsizetype more = std::count_if(rest, work.files.cend(), [&](const FoundFile& found) {
        return !isPassedOver(work, found);
    });
    // A file fetched from the web goes by the name the user knows it by, not our safe one.
    const QString name = work.request.name.isEmpty()
                             ? QFileInfo(work.files[work.next].path()).fileName()
                             : work.request.name;
    return ChoiceTitle::of(name, work.request.origin, more);
}

// The user answered while the dispatch waited: it goes on with the file it stopped at.
void DispatchQueue::onChosenLater() {
    Work& work = *m_current;
    if (!work.target)
        dropRest(work);
    else if (printNext(work))
        return;
    step();
}

// No printer for this dispatch: its files stay as they are. Watched files the user declined
// wait until they change, or the dialog would come back at every look.
void DispatchQueue::dropRest(Work& work) {
    if (work.result.cancelled && !isInteractive(work.request)) {
        for (qsizetype i = work.next; i < work.files.size(); ++i)
            m_watched.decline(work.files[i].path());
    }
    work.next = work.files.size();
}

// Starts handing one file to CUPS; false when it cannot go at all (then nothing follows).
bool DispatchQueue::printOne(Work& work, const FoundFile& found) {
    const QString path = found.path();
    const auto identity = FileIdentity::of(path);
    if (!identity)
        return false;
    // The identity CUPS keeps with the job, recorded before lpr runs: a restart after a crash
    // finds this submission's job, and no other.
    const QString submission = work.request.submission.isEmpty() ? LprCommand::newSubmission()
                                                                 : work.request.submission;
    PrintJournal::Entry entry{path,
                              *identity,
                              work.request.origin,
                              work.target->printer->queueName(),
                              submission,
                              m_services.clock.now(),
                              PrintJournal::Stage::Submitting};
    m_services.journal.recordSubmitting(entry);
    m_batch.selection().setCurrent(*work.target);
    m_services.printer.print(
        path, found.language(), *work.target, submission, work.request.name, this,
        [this, path, identity = *identity, submission](const LabelPrinter::Outcome& done) {
            onPrinted(path, identity, submission, done);
        });
    return true;
}

// lpr has ended for the file: after-print by its origin, then the pause or the next file.
void DispatchQueue::onPrinted(const QString& path, const FileIdentity& identity,
                              const QString& submission, const LabelPrinter::Outcome& outcome) {
    Work& work = *m_current;
    Alerts::Capture capture(m_services.alerts);
    const bool handedOver = outcome.submission.has_value();
    if (handedOver) {
        m_services.journal.markHandedOver(path);
        m_batch.countPrinted(path, work.target->printer, work.request.name);
        ++work.result.handedOver;
        if (m_tracker) {
            const int key = follow(work, path, *outcome.submission, submission);
            work.result.jobs.append(key);
            m_batchJobs.append(key);
        }
        const AfterPrint::Fate fate =
            m_services.afterPrint.apply(work.request.origin, path, identity);
        if (work.request.name.isEmpty() || fate.kind == AfterPrint::Fate::Kind::Moved)
            m_batch.countFate(fate);
    }
    m_services.journal.remove(path);
    work.result.problems += outcome.problems + capture.texts();
    holdIfStaying(work, path);
    if (handedOver)
        m_pause.start();
    else
        step();
}

// A file that stays (not handed to CUPS, or kept after printing) waits until it changes rather
// than being taken again at every tick.
void DispatchQueue::holdIfStaying(const Work& work, const QString& path) {
    if (!isInteractive(work.request) && QFileInfo::exists(path))
        m_watched.hold(path);
}

int DispatchQueue::follow(const Work& work, const QString& path,
                          const LabelPrinter::Submission& submitted, const QString& submission) {
    const PrinterInfo& printer = *work.target->printer;
    const QString name =
        work.request.name.isEmpty() ? QFileInfo(path).fileName() : work.request.name;
    return m_tracker->follow({submitted.path, name, printer.queueName(), printer.description(),
                              originName(work.request.origin), submitted.pdf, submitted.media,
                              submission, true});
}

void DispatchQueue::finish() {
    Work work = std::move(*m_current);
    m_current.reset();
    if (!isInteractive(work.request))
        m_watched.endLook();
    if (work.result.handedOver > 0 || m_endDeferred) {
        m_endDeferred = false;
        m_batch.startEndTimer(true);
    }
    if (work.request.done)
        work.request.done(work.result);
    pump();
}
