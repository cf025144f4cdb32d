// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/FolderWatcher.h"

#include "intake/DispatchQueue.h"
#include "platform/TextRules.h"
#include "platform/WriteTracker.h"
#include "settings/SettingsStore.h"

#include <QFileInfo>

FolderWatcher::FolderWatcher(const SettingsStore& settings, DispatchQueue& queue,
                             WriteTracker& writes, QObject* parent)
    : QObject(parent), m_settings(settings), m_queue(queue), m_writes(writes) {
    m_timer.setInterval(m_settings.watchPeriodMs());
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FolderWatcher::tick);
    connect(&m_settings, &SettingsStore::changed, this, &FolderWatcher::onSettingChanged);
    connect(&m_settings, &SettingsStore::loaded, this,
            [this] { m_timer.setInterval(m_settings.watchPeriodMs()); });
}

void FolderWatcher::onSettingChanged(const QString& key) {
    // A new period takes effect at once; QTimer keeps running with the new interval.
    if (TextRules::equalsNoCase(key, u"watchCheckFrequency"))
        m_timer.setInterval(m_settings.watchPeriodMs());
}

void FolderWatcher::start() {
    // Folders inotify cannot follow (some network mounts) still get the stability check.
    m_writes.watch(m_settings.watchLocation());
    m_timer.start();
}

void FolderWatcher::stop() {
    m_timer.stop();
    m_writes.unwatch();
}

void FolderWatcher::restart() {
    stop();
    if (!m_settings.watchLocation().trimmed().isEmpty())
        start();
}

void FolderWatcher::tick() {
    if (m_queue.hasWatchFolderWork())
        return;
    // Nothing changed in the folder and nothing there waits to settle: a look would find what the
    // last one found, so an idle watcher lists nothing. The tracker says "changed" at every tick
    // for folders it cannot follow.
    if (!m_writes.takeChanged() && !m_queue.hasWatchedFilesWaiting())
        return;
    const QString location = m_settings.watchLocation();
    m_queue.enqueue({location.isEmpty() ? FileItem() : FileItem(location),
                     PrintOrigin::WatchFolder,
                     std::nullopt,
                     {}});
    Q_EMIT dispatched();
}

void FolderWatcher::startAtLaunch() {
    const QString location = m_settings.watchLocation();
    if (!m_settings.watchFolder() || location.trimmed().isEmpty())
        return;
    if (!QFileInfo(location).isDir()) {
        Q_EMIT folderVanished(location);
        return;
    }
    start();
    m_queue.enqueue({FileItem(location), PrintOrigin::WatchFolder, std::nullopt, {}});
}
