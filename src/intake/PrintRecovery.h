// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/PrintJournal.h"
#include "printers/CupsJobs.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AfterPrint;
class Alerts;
class SettingsStore;

// Finishes, at start-up, what the previous run left on its way to CUPS, without waiting on CUPS.
// A file that was handed over, or whose submission CUPS holds a whole job for, gets its
// after-print step now rather than being printed a second time; a file CUPS never received in
// full is left for its origin to print again. A job is known by its submission's identity alone.
// Only where after-print may act on its own: a watched file in the watched folder, a link's or a
// web request's file in the temporary or download folder. The journal is the user's own file, and
// a line in it must not make the program move or delete anything else.
class PrintRecovery final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintRecovery)
public:
    enum class Verdict { HandedOver, NotReceived, Unsettled };

    PrintRecovery(PrintJournal& journal, CupsJobs& jobs, AfterPrint& afterPrint,
                  const SettingsStore& settings, Alerts& alerts, QObject* parent = nullptr);

    // Reads the journal and starts asking CUPS; finished() follows from the event loop.
    void start();
    bool isRunning() const { return m_running; }

    // What `jobs` say of `submission` at look `look` (1 for the first). A job that did not receive
    // its whole document (lpr stopped half-way: held as still incoming, no document) was not
    // handed over, and neither was a job never made; both may still change for a moment after
    // the previous run ended, so they are unsettled until the last look.
    static Verdict verdict(const QString& submission, const QList<CupsJobs::Job>& jobs, int look);
    // Whether after-print may act on `path` for a file of `origin` whose watched folder is
    // `watchFolder`, station jobs being spooled in `stationFolder`.
    static bool mayFinish(PrintOrigin origin, const QString& path, const QString& watchFolder,
                          const QString& stationFolder = {});

    static constexpr int MaxLooks = 10;
    static constexpr int LookAgainMs = 500;
    // A job not found at the first look is looked for once more.
    static constexpr int LooksForMissingJob = 2;

Q_SIGNALS:
    // Every entry is settled; `finished` files got their after-print step.
    void finished(int count);

private:
    void look(const QString& queue);
    void onJobs(const QString& queue, const std::optional<QList<CupsJobs::Job>>& jobs);
    void settle(const PrintJournal::Entry& entry, bool handedOver);
    void finishIfDone();

    PrintJournal& m_journal;
    CupsJobs& m_jobs;
    AfterPrint& m_afterPrint;
    const SettingsStore& m_settings;
    Alerts& m_alerts;
    // Entries stopped between submitting and the hand-over, by queue.
    QHash<QString, QList<PrintJournal::Entry>> m_waiting;
    QHash<QString, int> m_looks;
    int m_finished = 0;
    bool m_running = false;
};
