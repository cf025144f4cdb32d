// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Where a dispatch's files came from; decides what happens to them after printing.
enum class PrintOrigin : qint64 {
    Dropped = 0,
    WatchFolder = 1,
    RemoteJob = 2,
    WebRequest = 3,
    // A job from the central system, spooled by the station (StationInbox).
    Station = 4,
};
