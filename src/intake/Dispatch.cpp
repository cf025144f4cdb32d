// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Dispatch.h"

#include "app/App.h"
#include "intake/BatchEnd.h"
#include "platform/TextRules.h"
#include "printers/PrinterChoice.h"
#include "printing/BatchState.h"
#include "printing/PrintCommands.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <optional>

namespace FileHandling {
namespace {

bool isOneOf(const QString& type, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
        if (TextRules::equalsNoCase(type, QStringView(name)))
            return true;
    }
    return false;
}

// What a watched file looked like, to tell a file still being written from a finished one.
struct Look {
    qint64 size = -1;
    qint64 modifiedMs = 0;
    bool operator==(const Look&) const = default;
};

const Prefs& appPrefs() {
    static const Prefs none;
    App* app = App::instance();
    return app ? app->prefs() : none;
}

Look lookAt(const QFileInfo& info) {
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

struct Request {
    FileItem item;
    PrintFrom origin = PrintFrom::Dropped;
    PrinterRef printer;
    PaperSizeRef size; // the batch's size when the caller handed in a printer
    DispatchDone done;
};

// One dispatch at a time, as a small state machine on the event thread: start (choose the printer,
// gather), then one file per step with a pause of 100 ms after each, during which other events run.
class Dispatcher final : public QObject {
public:
    Dispatcher() {
        m_pause.setSingleShot(true);
        m_pause.setInterval(100);
        connect(&m_pause, &QTimer::timeout, this, [this] { step(); });
    }

    void enqueue(Request request) {
        m_queue.append(std::move(request));
        pump();
    }

    bool busy() const { return m_current.has_value() || !m_queue.isEmpty(); }

    bool watchFolderPending() const {
        if (m_current && m_current->origin == PrintFrom::WatchFolder)
            return true;
        for (const Request& request : m_queue) {
            if (request.origin == PrintFrom::WatchFolder)
                return true;
        }
        return false;
    }

    void deferEnd() { m_endDeferred = true; }

private:
    // Starts waiting dispatches until one pauses or the queue is empty. A loop, so a run of
    // dispatches that finish at once does not recurse.
    void pump() {
        if (m_pumping)
            return;
        m_pumping = true;
        while (!m_current && !m_queue.isEmpty())
            start(m_queue.takeFirst());
        m_pumping = false;
    }

    void startBatchTimer(bool restart) {
        Printing::BatchState& batch = Printing::state();
        if (batch.watcher && batch.watcher->isActive() && !restart)
            return;
        if (!batch.watcher)
            batch.watcher = new Printing::watchTimer(this);
        batch.watcher->start();
    }

    void start(Request request) {
        m_current = std::move(request);
        m_items.clear();
        m_next = 0;
        m_printed = 0;
        m_thisLook.clear();
        startBatchTimer(false);
        Printers::GetPrinter(m_current->printer);
        Printing::BatchState& batch = Printing::state();
        if (m_current->printer)
            batch.selectedSize = m_current->size;
        m_printer = batch.selectedPrinter;
        m_size = batch.selectedSize;
        if (!m_printer) {
            finish();
            return;
        }
        m_items = GetUsableFiles(m_current->item, m_current->origin);
        if (m_current->origin == PrintFrom::WatchFolder)
            leaveOutMoveFolder();
        step();
    }

    // Files moved into a folder inside the watched one would be printed again at every tick.
    void leaveOutMoveFolder() {
        const Prefs& prefs = appPrefs();
        if (prefs.integer(QStringLiteral("watchDelMove")) == 0)
            return;
        const QString moveFolder =
            QFileInfo(prefs.text(QStringLiteral("watchMoveLocation"))).canonicalFilePath();
        if (moveFolder.isEmpty())
            return;
        const QString prefix = moveFolder + QLatin1Char('/');
        m_items.removeIf([&](const FoundItem& found) {
            const QString path = QFileInfo(found.FilePath).canonicalFilePath();
            return path == moveFolder || path.startsWith(prefix);
        });
    }

    // Whether a watched file is ready: not changed since the previous look and at least a second
    // old, and not a file printed before that could not be moved away.
    bool ready(const QFileInfo& info) {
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
        const qint64 age = QDateTime::currentMSecsSinceEpoch() - now.modifiedMs;
        return age >= 1000 || age < -1000;
    }

    void step() {
        Printing::BatchState& batch = Printing::state();
        while (m_next < m_items.size()) {
            const FoundItem found = m_items[m_next++];
            const FileItem file = found.File();
            const QFileInfo info(found.FilePath);
            // Only regular files: folders named like label files, pipes and devices are passed
            // over.
            if (file.isNull() || !info.isFile())
                continue;
            const QString type = found.typeName();
            const Prefs& prefs = appPrefs();
            // A PDF that the settings keep from printing is left alone rather than counted and
            // removed.
            if (TextRules::equalsNoCase(type, u"PDF") &&
                !(prefs.contains(QStringLiteral("IgnorePDFs")) &&
                  !prefs.boolean(QStringLiteral("IgnorePDFs"))))
                continue;
            const bool watched = m_current->origin == PrintFrom::WatchFolder;
            if (watched && !ready(info))
                continue;
            batch.selectedPrinter = m_printer;
            batch.selectedSize = m_size;
            if (!PrintFile(found)) {
                // Not handed to CUPS (the user has been told): the file stays where it is, and a
                // watched file waits until it changes rather than failing again at every tick.
                if (watched && file.exists())
                    m_held.insert(found.FilePath, lookAt(QFileInfo(found.FilePath)));
                continue;
            }
            batch.lastPrintedItem = file;
            ++batch.printedCount;
            ++m_printed;
            afterPrint(file);
            if (watched && file.exists())
                m_held.insert(found.FilePath, lookAt(QFileInfo(found.FilePath)));
            m_pause.start();
            return;
        }
        finish();
    }

    void afterPrint(const FileItem& file) {
        const bool movDelDropped = appPrefs().boolean(QStringLiteral("movDelDropped"));
        switch (m_current->origin) {
        case PrintFrom::WatchFolder:
            MoveOrDelete(file);
            break;
        case PrintFrom::RemoteJob:
            if (movDelDropped)
                MoveOrDelete(file);
            else
                QFile::remove(file.nativePath());
            break;
        case PrintFrom::Dropped:
        case PrintFrom::WebRequest:
            if (movDelDropped)
                MoveOrDelete(file);
            break;
        }
    }

    void finish() {
        Request done = std::move(*m_current);
        m_current.reset();
        if (done.origin == PrintFrom::WatchFolder) {
            m_lastLook = std::move(m_thisLook);
            // Files held back that are gone no longer need remembering.
            m_held.removeIf(
                [this](const auto& entry) { return !m_lastLook.contains(entry.key()); });
        }
        m_thisLook.clear();
        m_items.clear();
        if (m_printed > 0 || m_endDeferred) {
            m_endDeferred = false;
            startBatchTimer(true);
        }
        if (done.done)
            done.done();
        pump();
    }

    QList<Request> m_queue;
    std::optional<Request> m_current;
    bool m_pumping = false;
    bool m_endDeferred = false;
    QList<FoundItem> m_items;
    qsizetype m_next = 0;
    qint64 m_printed = 0;
    PrinterRef m_printer;
    PaperSizeRef m_size;
    QTimer m_pause;
    QHash<QString, Look> m_lastLook;
    QHash<QString, Look> m_thisLook;
    QHash<QString, Look> m_held;
};

Dispatcher& dispatcher() {
    static Dispatcher* instance = new Dispatcher;
    return *instance;
}

} // namespace

void handleFiles(const FileItem& item, PrintFrom origin, PrinterRef printer, DispatchDone done) {
    Request request{item, origin, printer, printer ? Printing::state().selectedSize : nullptr,
                    std::move(done)};
    dispatcher().enqueue(std::move(request));
}

bool dispatchBusy() {
    return dispatcher().busy();
}

bool watchFolderDispatchPending() {
    return dispatcher().watchFolderPending();
}

void deferEndOfBatch() {
    dispatcher().deferEnd();
}

bool PrintFile(const FoundItem& item) {
    const FileItem file = item.File();
    const QString type = item.typeName();
    if (isOneOf(type, {u"ZPL", u"ZPL2", u"ZPLII"}))
        return ZPLModule::Print(file);
    if (isOneOf(type, {u"EPL", u"EPL2", u"EPLII"}))
        return EPLModule::Print(file);
    if (isOneOf(type, {u"DPL"}))
        return Printing::PrintDPL(file);
    if (isOneOf(type, {u"TSPL"}))
        return Printing::PrintTSPL(file);
    if (isOneOf(type, {u"CPL"}))
        return Printing::PrintCPL(file);
    if (isOneOf(type, {u"PDF"}))
        return Printing::PrintPDF(file);
    return false;
}

} // namespace FileHandling
