// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

class DispatchQueue;
class SettingsStore;
class WriteTracker;

// Folder watching: a repeating timer whose every tick dispatches the folder of the
// "watchLocation" setting, with the period of "watchCheckFrequency". A tick while the previous
// dispatch of the folder still runs or waits does nothing, so no file is printed twice. A tick
// also does nothing when inotify saw no change in the folder since the last look and no file
// there waits to settle: the period stays the bound on how late a file is seen.
class FolderWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderWatcher)
public:
    // `writes` follows the watched folder while watching runs.
    FolderWatcher(const SettingsStore& settings, DispatchQueue& queue, WriteTracker& writes,
                  QObject* parent = nullptr);

    void start();
    void stop();
    // Stops, and starts again when a folder is set.
    void restart();
    bool isActive() const { return m_timer.isActive(); }
    int periodMs() const { return m_timer.interval(); }

    // Start-up: with watching on, starts watching and dispatches the folder once, so files
    // already waiting are printed. A folder that is gone is announced instead.
    void startAtLaunch();

    // One tick: dispatches the watched folder unless its previous dispatch is pending or nothing
    // can have changed there.
    void tick();

Q_SIGNALS:
    // A tick handed the folder to the dispatch to be looked over.
    void dispatched();
    // Watching is on but its folder no longer exists.
    void folderVanished(const QString& location);

private:
    void onSettingChanged(const QString& key);

    const SettingsStore& m_settings;
    DispatchQueue& m_queue;
    WriteTracker& m_writes;
    QTimer m_timer;
};
