// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the dispatch queue lands: finishes every dispatch at once, printing nothing.
#include "intake/Dispatch.h"

#include <QTimer>

namespace FileHandling {
void handleFiles(const FileItem&, PrintFrom, PrinterRef, DispatchDone done) {
    if (done)
        QTimer::singleShot(0, std::move(done));
}
} // namespace FileHandling
