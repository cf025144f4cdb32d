// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileItem.h"
#include "printers/PaperSize.h"
#include "printers/QuillmerePrinter.h"

#include <QPointer>
#include <QString>
#include <QTimer>

namespace Printing {

// What one print batch shares: the dispatches that fall within a second of each other, up to the
// notification that ends the batch.
struct BatchState {
    PrinterRef selectedPrinter; // the printer of the current batch
    PaperSizeRef selectedSize;  // the label size of the batch
    PrinterRef prevPrinter;     // the selection before the batch, put back at its end
    PaperSizeRef prevSize;
    bool useForBatch = false; // "Use for all in current print job" of the choice dialog
    FileItem lastPrintedItem; // never cleared
    qint64 printedCount = 0;
    QString notifyTitle;
    QString sender;
    QPointer<QTimer> watcher; // the notification timer of the batch
    // Set by the first printer choice of a batch, which alone saves prevPrinter and prevSize, so
    // the end of the batch puts back the selection from before it.
    bool batchOpen = false;
};

BatchState& state();
// Back to the state of a fresh start (tests use it between cases).
void resetState();

} // namespace Printing
