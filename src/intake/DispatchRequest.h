// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/DispatchResult.h"
#include "intake/PrintOrigin.h"
#include "platform/FileItem.h"
#include "printers/PrintTarget.h"

#include <functional>
#include <optional>

// One piece of work for the dispatch queue: a file or folder, where it came from, and the
// target when the caller already chose one (otherwise the printer choice decides).
struct DispatchRequest {
    FileItem item;
    PrintOrigin origin = PrintOrigin::Dropped;
    std::optional<PrintTarget> target;
    // Called once the dispatch has finished (printed, skipped or found nothing to print).
    std::function<void(const DispatchResult&)> done;
    // For a file of ours fetched from the web: the name the user knows it by, in CUPS, the
    // tray and the notifications (the file itself keeps a safe name of its own). Its removal
    // after printing goes unsaid: it was never the user's file. Empty: the file's own name.
    QString name = {};
    // The identity the job carries in CUPS (LprCommand), for a request of one file whose job is
    // to be found again after a restart. Empty: a new identity for each file.
    QString submission = {};
};
