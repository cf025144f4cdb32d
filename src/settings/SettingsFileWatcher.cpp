// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsFileWatcher.h"

#include "settings/SettingsStore.h"

#include <QFileInfo>

SettingsFileWatcher::SettingsFileWatcher(SettingsStore& store, QObject* parent)
    : QObject(parent), m_store(store) {
    // Both timers fire once per start: each change restarts m_settle, so changes closer than
    // SettleMs lead to one reload, and m_still runs only after a reload.
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    m_still.setSingleShot(true);
    m_still.setInterval(StillMs);
    // The file watch is renewed before reading, since a save by rename ends it; m_still then waits
    // for the file to stay unchanged.
    connect(&m_settle, &QTimer::timeout, this, [this] {
        watchFile();
        m_store.reload();
        m_still.start();
    });
    connect(&m_still, &QTimer::timeout, this, [this] { m_store.tellIfNotWhole(); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &SettingsFileWatcher::onChange);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &SettingsFileWatcher::onChange);
}

void SettingsFileWatcher::start() {
    if (m_store.supportFolder().isEmpty())
        return;
    if (!m_watcher.directories().contains(m_store.supportFolder()))
        m_watcher.addPath(m_store.supportFolder());
    watchFile();
}

void SettingsFileWatcher::onChange() {
    // A fresh change cancels the pending fault check, so a file still being written is not
    // reported.
    m_still.stop();
    m_settle.start();
}

void SettingsFileWatcher::watchFile() {
    // Afresh each time: after a save by rename the path names another file than the one watched.
    const QString path = m_store.filePath();
    if (m_watcher.files().contains(path))
        m_watcher.removePath(path);
    // Only an existing file is added; while it is missing, the folder watch reports its return.
    if (QFileInfo::exists(path))
        m_watcher.addPath(path);
}
