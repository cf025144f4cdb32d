// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>

// What one dispatch did: how many files it handed to CUPS, and the problems the user was told
// about meanwhile (the alerts' texts), so that a caller can pass them on.
struct DispatchResult {
    int handedOver = 0;
    QStringList problems;
    // The job tracker's keys of the files handed over.
    QList<int> jobs;
    // The user cancelled the printer choice: nothing was printed, moved or deleted.
    bool cancelled = false;
};
