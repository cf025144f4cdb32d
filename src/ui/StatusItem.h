// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printing/TrackedJob.h"

#include <QList>
#include <QMenu>
#include <QStringList>
#include <QSystemTrayIcon>

// The status item of display styles 1 and 2: a tray icon whose menu reads "Skelvane v…",
// "Recent Jobs" (each job with its file, printer and state; "Show Label" opens the picture of what
// was sent, a waiting one can be cancelled, a failed or cancelled one printed again), "Resume
// Printer" for each stopped queue of ours, "Preferences" (Ctrl+,) and "Quit". While a job is stuck
// the icon is a warning. The icon is a template shape, white on a dark panel and black on a light
// one, following the palette.
class StatusItem final : public QSystemTrayIcon {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusItem)
public:
    // `version`: the text after "Skelvane v" in the first entry.
    explicit StatusItem(const QString& version, QObject* parent = nullptr);

    QMenu* menu() { return &m_menu; }
    QMenu* recentJobsMenu() { return &m_recentJobs; }
    // Shows the recent jobs (newest first), whether one is stuck, and the stopped queues.
    void showJobs(const QList<TrackedJob>& recent, bool stuck, const QStringList& stoppedQueues);
    bool showsWarning() const { return m_stuck; }
    // The icon for a panel of that darkness.
    static QIcon templateIcon(bool darkPanel);

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();
    void cancelRequested(int jobKey);
    void printAgainRequested(int jobKey);
    void showLabelRequested(int jobKey);
    void resumeRequested(const QString& queue);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateIcon();

    QMenu m_menu;
    QMenu m_recentJobs;
    QAction* m_preferences = nullptr;
    QList<QAction*> m_resumeEntries;
    bool m_stuck = false;
};
