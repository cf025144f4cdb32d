// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/AfterPrint.h"

#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

AfterPrint::AfterPrint(const SettingsStore& settings, Alerts& alerts, const Clock& clock)
    : m_settings(settings), m_alerts(alerts), m_clock(clock) {}

AfterPrint::Fate AfterPrint::apply(PrintOrigin origin, const QString& path,
                                   const FileIdentity& printed) {
    if (FileIdentity::of(path) != printed)
        return {};
    switch (origin) {
    case PrintOrigin::WatchFolder:
        return moveOrDelete(path);
    case PrintOrigin::RemoteJob:
        if (!isDisposable(path))
            return {};
        if (m_settings.moveOrDeleteDropped())
            return moveOrDelete(path);
        return removed(path);
    case PrintOrigin::Station:
        return liesIn(path, m_stationFolder) ? removed(path) : Fate{};
    case PrintOrigin::Dropped:
    case PrintOrigin::WebRequest:
        if (m_settings.moveOrDeleteDropped())
            return moveOrDelete(path);
        return {};
    }
    return {};
}

AfterPrint::Fate AfterPrint::removed(const QString& path) {
    QFile::remove(path);
    return {QFileInfo::exists(path) ? Fate::Kind::Kept : Fate::Kind::Deleted, {}};
}

bool AfterPrint::isDisposable(const QString& path) {
    // Links and ".." are resolved first, so a path cannot step out of those folders.
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return false;
    for (const QString& folder :
         {QDir::tempPath(), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)}) {
        const QString canonical = QDir(folder).canonicalPath();
        if (!canonical.isEmpty() && file.startsWith(canonical + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool AfterPrint::liesIn(const QString& path, const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && parent == QDir(folder).canonicalPath();
}

void AfterPrint::tellKept(const QString& path, const QString& why) {
    m_alerts.show(QStringLiteral("The printed file \"") + QFileInfo(path).fileName() +
                  QStringLiteral("\" stays in \"") + QFileInfo(path).absolutePath() +
                  QStringLiteral("\": ") + why);
}

AfterPrint::Fate AfterPrint::moveOrDelete(const QString& path) {
    if (path.isEmpty())
        return {};
    if (m_settings.deleteAfterPrint()) {
        const Fate fate = removed(path);
        if (fate.kind == Fate::Kind::Kept)
            tellKept(path, QStringLiteral("it could not be deleted."));
        return fate;
    }
    const QString folder = m_settings.watchMoveLocation();
    const QFileInfo folderInfo(folder);
    if (folder.trimmed().isEmpty() || !folderInfo.isDir()) {
        tellKept(path, QStringLiteral("the folder to move it to, \"") + folder +
                           QStringLiteral("\", does not exist."));
        return {};
    }
    const QString name = QFileInfo(path).fileName();
    const QDir target(folderInfo.absoluteFilePath());
    QString targetPath = target.filePath(name);
    if (QFileInfo::exists(targetPath)) {
        targetPath = target.filePath(name + QLatin1Char(' ') +
                                     m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
    }
    // A copy, never a rename, so the move works across volumes; QFile::copy never overwrites.
    if (QFileInfo::exists(targetPath) || !QFile::copy(path, targetPath)) {
        tellKept(path, QStringLiteral("it could not be copied to \"") + targetPath +
                           QStringLiteral("\"."));
        return {};
    }
    if (!QFile::remove(path) && QFileInfo::exists(path)) {
        tellKept(path, QStringLiteral("it was copied to \"") + targetPath +
                           QStringLiteral("\" but could not be deleted here."));
        return {};
    }
    return {Fate::Kind::Moved, target.absolutePath()};
}
