// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterCondition.h"
#include "printing/TrackedJob.h"

#include <QList>
#include <QMenu>
#include <QStringList>
#include <QSystemTrayIcon>

// The status item of display styles 1 and 2: a tray icon whose menu reads "Skelvane v…",
// "Recent Jobs" (each job with its file, printer and state; "Show Label" opens the picture of what
// was sent, a waiting one can be cancelled, a failed or cancelled one printed again), "Printers"
// (each label printer of ours with its state in plain words), "Resume Printer" for each stopped
// queue of ours, "Preferences" (Ctrl+,) and "Quit". While a job is stuck or a printer reports a
// problem the icon is a warning and the tool tip says why. The icon is a template shape, white on
// a dark panel and black on a light one, following the palette.
class StatusItem final : public QSystemTrayIcon {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusItem)
public:
    // `version`: the text after "Skelvane v" in the first entry.
    explicit StatusItem(const QString& version, QObject* parent = nullptr);

    // A printer as the Printers section shows it.
    struct PrinterLine {
        QString printer; // its description
        PrinterCondition condition;
    };

    QMenu* menu() { return &m_menu; }
    QMenu* recentJobsMenu() { return &m_recentJobs; }
    QMenu* printersMenu() { return &m_printers; }
    // Shows the recent jobs (newest first), whether one is stuck, and the stopped queues.
    void showJobs(const QList<TrackedJob>& recent, bool stuck, const QStringList& stoppedQueues);
    // Shows our printers, in the given order, with their last known conditions.
    void showPrinters(const QList<PrinterLine>& printers);
    bool showsWarning() const { return m_warning; }
    // "Ready", "Out of paper", "Print head open", "Error: cutter fault", "Unknown", ...
    static QString stateWords(const PrinterCondition& condition);
    // The icon for a panel of that darkness.
    static QIcon templateIcon(bool darkPanel);

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();
    void cancelRequested(int jobKey);
    void printAgainRequested(int jobKey);
    void showLabelRequested(int jobKey);
    void resumeRequested(const QString& queue);
    // The menu is about to open: a moment to ask the printers how they stand.
    void menuOpening();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateIcon();
    void updateWarning();

    QMenu m_menu;
    QMenu m_recentJobs;
    QMenu m_printers;
    QAction* m_preferences = nullptr;
    QList<QAction*> m_resumeEntries;
    bool m_stuck = false;
    QStringList m_printerProblems; // in plain sentences
    bool m_warning = false;
};
