// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PaperSize.h"

#include <QList>

// What a size pop-up shows for one printer: row 0 is "Please Select" (when there are rows at
// all), then one row per size.
struct SizeListing {
    QList<PaperSizeRef> sizes; // the rows after "Please Select"
    bool hasRows = false;      // false: the pop-up is empty
    int selectedRow = -1;      // 0 is "Please Select"; -1 when there are no rows
    bool enabled = false;
    PaperSizeRef selectedSize; // the record of the chosen size row, when one is chosen
};
