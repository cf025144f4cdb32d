// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/Detection.h"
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

// Whether a dispatch is running or waiting; the end of a batch waits for it.
bool dispatchBusy();
// Whether a dispatch of the watched folder is running or waiting.
bool watchFolderDispatchPending();
// The batch's notification timer fell due while a dispatch was busy: the dispatch restarts it
// once the queue is empty.
void deferEndOfBatch();

// Hands one found file to the print command of its language.
bool PrintFile(const FoundItem& item);

// After printing: delete the file ("watchDelMove" 0) or move it into "watchMoveLocation" by copy
// and delete. A file that cannot be copied stays where it is and the user is told.
void MoveOrDelete(const FileItem& file);

} // namespace FileHandling
