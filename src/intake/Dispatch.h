// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/PrintFrom.h"
#include "platform/FileItem.h"
#include "printers/QuillmerePrinter.h"

#include <functional>

namespace FileHandling {

// Called once the dispatch has finished (printed, skipped or found nothing to print).
using DispatchDone = std::function<void()>;

// The one dispatch every intake path ends in: choose the printer, gather the printable files of
// `item`, print each, then move, delete or keep it by origin. Dispatches run one at a time on the
// event thread, in the order they were asked for; one asked for while another runs waits its
// turn. `printer` null: the printer choice decides.
void handleFiles(const FileItem& item, PrintFrom origin, PrinterRef printer = nullptr,
                 DispatchDone done = {});

} // namespace FileHandling
