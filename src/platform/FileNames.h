// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace FileNames {

// The paths below `folder` whose names are not valid UTF-8. Qt cannot name such files at all
// (its listings leave them out), so they are found from the raw directory entries. Links to
// folders are not followed; the search stops after `maxEntries` entries.
QList<QByteArray> undecodable(const QString& folder, int maxEntries = 100000);

// The path as it can be shown, with every byte that is not UTF-8 replaced.
QString displayName(const QByteArray& path);

} // namespace FileNames
