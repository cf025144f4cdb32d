// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class SettingsStore;

// Follows the settings file on disk while the program runs, so that a box without a desktop is
// set up by editing the file: once a change has settled, the store reads the file again and
// announces what changed, and every service follows as it follows the settings window. The folder
// is watched too, because a save that replaces the file by a rename ends the watch on the file.
// An edit that stays unreadable is told, once.
class SettingsFileWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsFileWatcher)
public:
    // Changes closer together than this are read once.
    static constexpr int SettleMs = 200;
    // A file that still does not parse this long after its last change is an edit that cannot be
    // read, not a save caught half-written: the user is told.
    static constexpr int StillMs = 2000;

    explicit SettingsFileWatcher(SettingsStore& store, QObject* parent = nullptr);

    // After the store has loaded.
    void start();

private:
    void onChange();
    void watchFile();

    SettingsStore& m_store;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_still;
};
