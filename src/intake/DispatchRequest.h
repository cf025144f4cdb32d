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
};
