// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/LaunchRequest.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace LaunchRequests {

// The requests of one launch's arguments; relative paths are taken from `workingFolder`. A bare
// launch is a reopen request only when `reopenWhenEmpty` (a later launch, not the first).
QList<LaunchRequest> fromArguments(const QString& workingFolder, const QStringList& arguments,
                                   bool reopenWhenEmpty);

} // namespace LaunchRequests
