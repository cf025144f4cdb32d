// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CrashReportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace CrashReportFolder {

QString path(const QString& supportFolder) {
    return QDir(supportFolder).filePath(QString::fromLatin1(FolderName));
}

QString save(const QString& folder, const QString& report, const QDateTime& when) {
    // A link in the folder's place is not followed: reports go nowhere else than the support
    // folder.
    if (folder.isEmpty() || QFileInfo(folder).isSymLink() || !QDir().mkpath(folder))
        return {};
    const QString stem =
        QStringLiteral("crash-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem + QStringLiteral(".txt");
    for (int n = 2; QFile::exists(QDir(folder).filePath(name)); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".txt");
    const QString filePath = QDir(folder).filePath(name);
    QSaveFile file(filePath);
    const QByteArray bytes = report.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return filePath;
}

QStringList takeUntold(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists() || QFileInfo(folder).isSymLink())
        return {};
    QFile toldList(dir.filePath(QString::fromLatin1(ToldListName)));
    QSet<QString> told;
    if (toldList.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : toldList.readAll().split('\n'))
            told.insert(QString::fromUtf8(line));
        toldList.close();
    }
    // The names carry the time, so their order is the order the reports were written in; a
    // report of the same second ("-2") follows the first one.
    QStringList names = dir.entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.chopped(4) < b.chopped(4); });
    QStringList untold;
    QByteArray added;
    for (const QString& name : names) {
        if (told.contains(name))
            continue;
        untold.append(dir.filePath(name));
        added += name.toUtf8() + '\n';
    }
    if (!added.isEmpty() && toldList.open(QIODevice::Append))
        toldList.write(added);
    return untold;
}

QString notice(const QStringList& reports) {
    return QStringLiteral("Skelvane Quit Unexpectedly\n\nA report of the error was saved in:\n") +
           reports.join(QLatin1Char('\n'));
}

} // namespace CrashReportFolder
