// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/FontChoice.h"

#include <QByteArray>

// What a label's commands set for the fields after them, until the label ends.
struct LabelState {
    int homeX = 0; // ^LH
    int homeY = 0;
    int shift = 0;           // ^LS: moves every field left
    int top = 0;             // ^LT: moves every field down
    int width = 0;           // ^PW, dots; 0 when not set
    int length = 0;          // ^LL
    bool upsideDown = false; // ^POI
    bool reverseAll = false; // ^LRY
    char rotation = 'N';     // ^FW
    int justification = 0;   // ^FW: 0 left, 1 right
    FontChoice font;         // ^CF
    int moduleWidth = 2;     // ^BY
    double ratio = 3.0;
    int barHeight = 10;
    int encoding = 0; // ^CI: 0, 27 or 28
};
