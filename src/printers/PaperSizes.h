// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Prefs.h"
#include "printers/PaperSize.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Printers {

// The sizes of the *PageSize group of a PPD's text, in PPD order.
QList<PaperSizeRef> parsePaperSizes(const QString& ppdText);

// The sizes of a printer in AvailablePrinters; absent when the printer is unknown, has no PPD or
// its PPD cannot be read.
std::optional<QList<PaperSizeRef>> GetPaperSizes(const QString& printerDescription);

// What a size pop-up shows for the printer of the settings: row 0 is "Please Select" (when there
// are rows at all), then one row per size.
struct SizeListing {
    QList<PaperSizeRef> sizes; // the rows after "Please Select"
    bool hasRows = false;      // false: the pop-up is empty
    int selectedRow = -1;      // 0 is "Please Select"; -1 when there are no rows
    bool enabled = false;
    PaperSizeRef selectedSize; // the record to make the batch's size, when a size row is chosen
};

// The rows of the size pop-up from the "SelectedPrinter" and "SelectedSize" settings. The caller
// fills its pop-up and, when selectedSize is set, makes it the batch's size.
SizeListing ListPrinterSizes(const Prefs& prefs);

} // namespace Printers
