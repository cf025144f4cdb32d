// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/Batch.h"
#include "intake/DispatchRequest.h"
#include "intake/FoundFile.h"
#include "intake/WatchedFileCheck.h"
#include "printing/LabelPrinter.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

class AfterPrint;
class Alerts;
class Clock;
struct FileIdentity;
class FileGathering;
class JobTracker;
class Notifier;
class PrintJournal;
class PrinterChooser;
class SettingsStore;
class WriteTracker;

// The one dispatch every intake path ends in: choose the printer, gather the printable files,
// print each, then move, delete or keep it by origin. Dispatches run one at a time on the event
// thread, in the order they were asked for. While lpr runs, or the user is choosing the printer,
// the event thread goes on and the dispatch waits for the answer. Each file handed over is
// followed by a pause of 100 ms, during which other events run. Interactive work (web requests,
// links, dropped and opened files) goes ahead of watched-folder files still waiting: between two
// files, never in the middle of one.
class DispatchQueue final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DispatchQueue)
public:
    struct Services {
        const SettingsStore& settings;
        FileGathering& gathering;
        PrinterChooser& chooser;
        LabelPrinter& printer;
        AfterPrint& afterPrint;
        PrintJournal& journal;
        const WriteTracker& writes;
        Notifier& notifier;
        Alerts& alerts;
        const Clock& clock;
    };

    explicit DispatchQueue(const Services& services, QObject* parent = nullptr);

    void enqueue(DispatchRequest request);
    // While on hold, requests wait and none starts: at start-up, until the printers are known.
    void setOnHold(bool onHold);

    // Whether a dispatch is running or waiting; the end of a batch waits for it.
    bool isBusy() const { return m_current || m_parked || !m_queue.isEmpty(); }
    // Whether a dispatch of the watched folder is running or waiting.
    bool hasWatchFolderWork() const;
    // Whether the last dispatch of the watched folder left files that may become printable
    // without any change in the folder (still settling, or not taken for now).
    bool hasWatchedFilesWaiting() const { return m_watched.hasWaiting(); }

    // Each file handed over is followed by `tracker` from then on (none: not followed).
    void setTracker(JobTracker* tracker) { m_tracker = tracker; }

    // The batch the dispatches print in; the web service and the choice dialog work on it too.
    Batch& batch() { return m_batch; }

private:
    // A dispatch under way: its request, files and progress.
    struct Work {
        DispatchRequest request;
        QList<FoundFile> files;
        qsizetype next = 0;
        // Chosen when the first file is about to print.
        std::optional<PrintTarget> target;
        DispatchResult result;
    };

    bool hasInteractiveWork() const;
    void pump();
    void start(DispatchRequest request);
    void leaveOutMoveFolder(Work& work) const;
    void step();
    bool chooseTarget(Work& work);
    void onChosenLater();
    bool isPassedOver(const Work& work, const FoundFile& found);
    QString choiceTitle(const Work& work);
    void dropRest(Work& work);
    bool printNext(Work& work);
    bool printOne(Work& work, const FoundFile& found);
    void onPrinted(const QString& path, const FileIdentity& identity, const QString& submission,
                   const LabelPrinter::Outcome& outcome);
    void holdIfStaying(const Work& work, const QString& path);
    // Has the tracker follow the file just handed over; returns its key.
    int follow(const Work& work, const QString& path, const LabelPrinter::Submission& submitted,
               const QString& submission);
    void finish();
    void onBatchEndDue();

    Services m_services;
    Batch m_batch;
    WatchedFileCheck m_watched;
    QList<DispatchRequest> m_queue;
    std::optional<Work> m_current;
    // A watched-folder dispatch set aside for interactive work.
    std::optional<Work> m_parked;
    JobTracker* m_tracker = nullptr;
    // The tracker's keys of the batch's files: their problems wait for the batch's notification.
    QList<int> m_batchJobs;
    bool m_pumping = false;
    bool m_onHold = false;
    bool m_endDeferred = false;
    // Inside the chooser's choose(), and whether it has answered yet.
    bool m_choosing = false;
    bool m_chosen = false;
    QTimer m_pause;
};
