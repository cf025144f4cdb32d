// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <cmath>

// How to draw a label program: the printer's density and, when known, the label's size.
struct RenderOptions {
    int dotsPerMm = 8; // 8, 12 or 24
    // The label in millimetres; 0 takes the program's ^PW/^LL, else 4 x 6 inches.
    double widthMm = 0;
    double heightMm = 0;

    // The density a printer of this resolution is drawn at: 8, 12 or 24 dots per mm, whichever
    // is nearest (a 152 dpi printer is drawn at 8).
    static int dotsPerMmFor(int dotsPerInch) {
        const double wanted = dotsPerInch / 25.4;
        int nearest = 8;
        for (const int density : {12, 24}) {
            if (std::abs(density - wanted) < std::abs(nearest - wanted))
                nearest = density;
        }
        return nearest;
    }
};
