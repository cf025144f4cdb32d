// SPDX-License-Identifier: GPL-3.0-or-later
// The application object's folder watching.
#include "app/App.h"
#include "app/PrefsStore.h"
#include "intake/Dispatch.h"
#include "platform/Alerts.h"

#include <QFileInfo>

#include <QTimer>

#include <algorithm>

int App::watchPeriodMs() {
    // Fractions are cut to whole seconds; anything below one second polls once a second.
    const qint64 seconds =
        std::clamp<qint64>(prefs().integer(QStringLiteral("watchCheckFrequency")), 1, 24 * 60 * 60);
    return int(seconds * 1000);
}

QTimer* App::FolderWatchTimer() {
    if (!mFolderWatchTimer) {
        auto* timer = new QTimer(this);
        timer->setInterval(watchPeriodMs());
        timer->setTimerType(Qt::CoarseTimer);
        connect(timer, &QTimer::timeout, this, [this, timer] { FilesystemModifiedTimer(timer); });
        mFolderWatchTimer = timer;
    }
    return mFolderWatchTimer;
}

void App::setFolderWatchTimer(QTimer* timer) {
    if (mFolderWatchTimer && mFolderWatchTimer != timer)
        mFolderWatchTimer->deleteLater();
    mFolderWatchTimer = timer;
}

void App::Watcher_Start(const FileItem&) {
    FolderWatchTimer()->start();
}

void App::Watcher_Stop() {
    FolderWatchTimer()->stop();
}

void App::Watcher_Restart(const FileItem& folder) {
    Watcher_Stop();
    if (!prefs().text(QStringLiteral("watchLocation")).trimmed().isEmpty())
        Watcher_Start(folder);
}

void App::FilesystemModifiedTimer(QTimer*) {
    if (FileHandling::watchFolderDispatchPending())
        return;
    const QString location = prefs().text(QStringLiteral("watchLocation"));
    FileHandling::handleFiles(location.isEmpty() ? FileItem() : FileItem(location),
                              PrintFrom::WatchFolder);
}

void App::StartWatchingAtLaunch() {
    Prefs& settings = prefs();
    const QString location = settings.text(QStringLiteral("watchLocation"));
    if (!settings.boolean(QStringLiteral("watchFolder")) || location.trimmed().isEmpty())
        return;
    if (QFileInfo(location).isDir()) {
        const FileItem folder(location);
        Watcher_Start(folder);
        FileHandling::handleFiles(folder, PrintFrom::WatchFolder);
        return;
    }
    Alerts::show(QStringLiteral("Folder Watching Disabled\n\nWatched folder: \"") + location +
                 QStringLiteral("\" no longer exists."));
    settings.set(QStringLiteral("watchFolder"), false);
    settings.set(QStringLiteral("watchLocation"), QString());
    MainModule::SavePrefs();
}
