// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One job of ours as the printer status monitor needs to know it: on which queue, and how far
// CUPS has got with it.
struct QueueJob {
    enum class Phase {
        Waiting,   // open, and CUPS is not sending it: pending, or its queue is stopped
        Sending,   // just handed over, or CUPS is sending it to the printer
        Completed, // CUPS delivered it
        Ended,     // cancelled, aborted, held, or no longer followed
    };

    int key = 0; // unique in the run
    QString queue;
    Phase phase = Phase::Waiting;
};
