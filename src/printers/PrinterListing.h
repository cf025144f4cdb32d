// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterInfo.h"

#include <QList>

// The rows of a printer pop-up: row 0 "Please Select", then one row per label printer.
struct PrinterListing {
    QList<PrinterRef> printers; // the rows after "Please Select"
    int selectedRow = 0;        // the row of the wanted printer, else 0
};
