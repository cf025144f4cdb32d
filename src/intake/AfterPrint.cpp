// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"
#include "intake/Dispatch.h"
#include "platform/Alerts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FileHandling {
namespace {
void tellKept(const FileItem& file, const QString& why) {
    Alerts::show(QStringLiteral("The printed file \"") + file.name() +
                 QStringLiteral("\" stays in \"") + QFileInfo(file.nativePath()).absolutePath() +
                 QStringLiteral("\": ") + why);
}
} // namespace

void MoveOrDelete(const FileItem& file) {
    App* app = App::instance();
    if (!app || file.isNull())
        return;
    const Prefs& prefs = app->prefs();
    if (prefs.integer(QStringLiteral("watchDelMove")) == 0) {
        if (!QFile::remove(file.nativePath()) && file.exists())
            tellKept(file, QStringLiteral("it could not be deleted."));
        return;
    }
    const QString folder = prefs.text(QStringLiteral("watchMoveLocation"));
    const QFileInfo folderInfo(folder);
    if (folder.trimmed().isEmpty() || !folderInfo.isDir()) {
        tellKept(file, QStringLiteral("the folder to move it to, \"") + folder +
                           QStringLiteral("\", does not exist."));
        return;
    }
    const QDir target(folderInfo.absoluteFilePath());
    QString targetPath = target.filePath(file.name());
    if (QFileInfo::exists(targetPath)) {
        targetPath = target.filePath(
            file.name() + QLatin1Char(' ') +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
    }
    // A copy, never a rename, so the move works across volumes; QFile::copy never overwrites.
    if (QFileInfo::exists(targetPath) || !QFile::copy(file.nativePath(), targetPath)) {
        tellKept(file, QStringLiteral("it could not be copied to \"") + targetPath +
                           QStringLiteral("\"."));
        return;
    }
    if (!QFile::remove(file.nativePath()) && file.exists())
        tellKept(file, QStringLiteral("it was copied to \"") + targetPath +
                           QStringLiteral("\" but could not be deleted here."));
}

} // namespace FileHandling
