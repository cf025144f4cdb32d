// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/QuillmerePrinter.h"

int QuillmerePrinter::dotsPerInch() const {
    int dpi = 0;
    for (QChar c : Resolution) {
        if (!c.isDigit() || c.unicode() > '9' || dpi > 100000)
            break;
        dpi = dpi * 10 + (c.unicode() - '0');
    }
    return dpi;
}
