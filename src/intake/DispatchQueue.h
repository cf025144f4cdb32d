// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/Batch.h"
#include "intake/DispatchRequest.h"
#include "intake/FoundFile.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

class AfterPrint;
class Clock;
class FileGathering;
class LabelPrinter;
class Notifier;
class PrinterChooser;
class SettingsStore;

// The one dispatch every intake path ends in: choose the printer, gather the printable files,
// print each, then move, delete or keep it by origin. Dispatches run one at a time on the event
// thread, in the order they were asked for; one asked for while another runs waits its turn.
// Each file is followed by a pause of 100 ms, during which other events run.
class DispatchQueue final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DispatchQueue)
public:
    DispatchQueue(const SettingsStore& settings, FileGathering& gathering, PrinterChooser& chooser,
                  LabelPrinter& printer, AfterPrint& afterPrint, Notifier& notifier,
                  const Clock& clock, QObject* parent = nullptr);

    void enqueue(DispatchRequest request);

    // Whether a dispatch is running or waiting; the end of a batch waits for it.
    bool isBusy() const { return m_current.has_value() || !m_queue.isEmpty(); }
    // Whether a dispatch of the watched folder is running or waiting.
    bool hasWatchFolderWork() const;

    // The batch the dispatches print in; the web service and the choice dialog work on it too.
    Batch& batch() { return m_batch; }

private:
    // What a watched file looked like, to tell a file still being written from a finished one.
    struct Look {
        qint64 size = -1;
        qint64 modifiedMs = 0;
        bool operator==(const Look&) const = default;
    };
    static Look lookAt(const QFileInfo& info);

    void pump();
    void start(DispatchRequest request);
    void leaveOutMoveFolder();
    bool isReady(const QFileInfo& info);
    void step();
    void finish();
    void onBatchEndDue();

    const SettingsStore& m_settings;
    FileGathering& m_gathering;
    PrinterChooser& m_chooser;
    LabelPrinter& m_printer;
    AfterPrint& m_afterPrint;
    const Clock& m_clock;
    Batch m_batch;

    QList<DispatchRequest> m_queue;
    std::optional<DispatchRequest> m_current;
    bool m_pumping = false;
    bool m_endDeferred = false;
    QList<FoundFile> m_files;
    qsizetype m_next = 0;
    qint64 m_printed = 0;
    PrintTarget m_target;
    QTimer m_pause;
    QHash<QString, Look> m_lastLook;
    QHash<QString, Look> m_thisLook;
    QHash<QString, Look> m_held;
};
