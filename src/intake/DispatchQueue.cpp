// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/DispatchQueue.h"

#include "intake/AfterPrint.h"
#include "intake/FileGathering.h"
#include "platform/Clock.h"
#include "printers/PrinterChooser.h"
#include "printing/LabelLanguage.h"
#include "printing/LabelPrinter.h"
#include "settings/SettingsStore.h"

#include <QDateTime>

DispatchQueue::DispatchQueue(const SettingsStore& settings, FileGathering& gathering,
                             PrinterChooser& chooser, LabelPrinter& printer, AfterPrint& afterPrint,
                             Notifier& notifier, const Clock& clock, QObject* parent)
    : QObject(parent), m_settings(settings), m_gathering(gathering), m_chooser(chooser),
      m_printer(printer), m_afterPrint(afterPrint), m_clock(clock), m_batch(settings, notifier) {
    m_pause.setSingleShot(true);
    m_pause.setInterval(100);
    connect(&m_pause, &QTimer::timeout, this, &DispatchQueue::step);
    connect(&m_batch, &Batch::endDue, this, &DispatchQueue::onBatchEndDue);
    connect(&m_chooser, &PrinterChooser::askingStarted, &m_batch, &Batch::holdEndTimer);
    connect(&m_chooser, &PrinterChooser::askingFinished, &m_batch, &Batch::releaseEndTimer);
}

void DispatchQueue::enqueue(DispatchRequest request) {
    m_queue.append(std::move(request));
    pump();
}

bool DispatchQueue::hasWatchFolderWork() const {
    if (m_current && m_current->origin == PrintOrigin::WatchFolder)
        return true;
    for (const DispatchRequest& request : m_queue) {
        if (request.origin == PrintOrigin::WatchFolder)
            return true;
    }
    return false;
}

// The batch never ends while a dispatch is running or waiting; the dispatch then starts the
// period anew once the queue is empty.
void DispatchQueue::onBatchEndDue() {
    if (isBusy()) {
        m_endDeferred = true;
        return;
    }
    m_batch.end();
}

DispatchQueue::Look DispatchQueue::lookAt(const QFileInfo& info) {
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// Starts waiting dispatches until one pauses or the queue is empty. A loop, so a run of
// dispatches that finish at once does not recurse.
void DispatchQueue::pump() {
    if (m_pumping)
        return;
    m_pumping = true;
    while (!m_current && !m_queue.isEmpty())
        start(m_queue.takeFirst());
    m_pumping = false;
}

void DispatchQueue::start(DispatchRequest request) {
    m_current = std::move(request);
    m_files.clear();
    m_next = 0;
    m_printed = 0;
    m_thisLook.clear();
    m_batch.startEndTimer(false);
    const std::optional<PrintTarget> target =
        m_chooser.choose(m_batch.selection(), m_current->target);
    if (!target) {
        finish();
        return;
    }
    m_target = *target;
    m_files = m_gathering.gather(m_current->item, m_current->origin);
    if (m_current->origin == PrintOrigin::WatchFolder)
        leaveOutMoveFolder();
    step();
}

// Files moved into a folder inside the watched one would be printed again at every tick.
void DispatchQueue::leaveOutMoveFolder() {
    if (m_settings.deleteAfterPrint())
        return;
    const QString moveFolder = QFileInfo(m_settings.watchMoveLocation()).canonicalFilePath();
    if (moveFolder.isEmpty())
        return;
    const QString prefix = moveFolder + QLatin1Char('/');
    m_files.removeIf([&](const FoundFile& found) {
        const QString path = QFileInfo(found.path()).canonicalFilePath();
        return path == moveFolder || path.startsWith(prefix);
    });
}

// Whether a watched file is ready: not changed since the previous look and at least a second
// old, and not a file printed before that could not be moved away.
bool DispatchQueue::isReady(const QFileInfo& info) {
    const QString path = info.filePath();
    const Look now = lookAt(info);
    m_thisLook.insert(path, now);
    const auto held = m_held.constFind(path);
    if (held != m_held.cend()) {
        if (*held == now)
            return false;
        m_held.erase(held);
    }
    const auto before = m_lastLook.constFind(path);
    if (before != m_lastLook.cend() && *before != now)
        return false;
    const qint64 age = m_clock.now().toMSecsSinceEpoch() - now.modifiedMs;
    return age >= 1000 || age < -1000;
}

void DispatchQueue::step() {
    while (m_next < m_files.size()) {
        const FoundFile found = m_files[m_next++];
        const QString path = found.path();
        const QFileInfo info(path);
        // Only regular files: folders named like label files, pipes and devices are passed over.
        if (path.isEmpty() || !info.isFile())
            continue;
        const QString language = found.language();
        // A PDF that the settings keep from printing is left alone rather than counted and
        // removed.
        if (LabelLanguage::isPdf(language) && !m_settings.pdfsAllowed())
            continue;
        const bool watched = m_current->origin == PrintOrigin::WatchFolder;
        if (watched && !isReady(info))
            continue;
        m_batch.selection().setCurrent(m_target);
        if (!m_printer.print(path, language, m_target)) {
            // Not handed to CUPS (the user has been told): the file stays where it is, and a
            // watched file waits until it changes rather than failing again at every tick.
            if (watched && QFileInfo::exists(path))
                m_held.insert(path, lookAt(QFileInfo(path)));
            continue;
        }
        m_batch.countPrinted(path);
        ++m_printed;
        m_afterPrint.apply(m_current->origin, path);
        if (watched && QFileInfo::exists(path))
            m_held.insert(path, lookAt(QFileInfo(path)));
        m_pause.start();
        return;
    }
    finish();
}

void DispatchQueue::finish() {
    DispatchRequest done = std::move(*m_current);
    m_current.reset();
    if (done.origin == PrintOrigin::WatchFolder) {
        m_lastLook = std::move(m_thisLook);
        // Files held back that are gone no longer need remembering.
        m_held.removeIf([this](const auto& entry) { return !m_lastLook.contains(entry.key()); });
    }
    m_thisLook.clear();
    m_files.clear();
    if (m_printed > 0 || m_endDeferred) {
        m_endDeferred = false;
        m_batch.startEndTimer(true);
    }
    if (done.done)
        done.done();
    pump();
}
