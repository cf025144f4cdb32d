// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PaperSize.h"
#include "printers/PrinterInfo.h"

// Where a file prints: the printer, and the label size (none: the printer's default media).
struct PrintTarget {
    PrinterRef printer;
    PaperSizeRef size;
    bool operator==(const PrintTarget&) const = default;
};
