// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Crash reports of a build that names no report address: kept as text files in "crash-reports/"
// in the support folder, so they stay on the machine, and told to the user at the next start.
namespace CrashReportFolder {

inline constexpr char FolderName[] = "crash-reports";
// Names of the reports already told, one a line.
inline constexpr char ToldListName[] = ".told";

QString path(const QString& supportFolder);

// Writes `report` as "crash-YYYYMMDD-HHMMSS.txt" (with "-N" when that name is taken) into
// `folder`, creating it. Returns the file's path, empty when it could not be written (also when
// `folder` is a symbolic link, which is never followed).
QString save(const QString& folder, const QString& report, const QDateTime& when);

// The reports in `folder` not told yet, oldest first; they count as told from now on.
QStringList takeUntold(const QString& folder);

// What the user is told about `reports`.
QString notice(const QStringList& reports);

} // namespace CrashReportFolder
