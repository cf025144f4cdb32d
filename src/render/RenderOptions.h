// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// How to draw a label program: the printer's density and, when known, the label's size.
struct RenderOptions {
    int dotsPerMm = 8; // 8, 12 or 24
    // The label in millimetres; 0 takes the program's ^PW/^LL, else 4 x 6 inches.
    double widthMm = 0;
    double heightMm = 0;
};
