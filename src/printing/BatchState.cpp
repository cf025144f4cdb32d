// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/BatchState.h"

namespace Printing {

BatchState& state() {
    static BatchState batch;
    return batch;
}

void resetState() {
    BatchState& batch = state();
    if (batch.watcher)
        batch.watcher->deleteLater();
    batch = BatchState{};
}

} // namespace Printing
