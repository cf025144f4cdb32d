// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/FontChoice.h"

#include <QByteArray>
#include <optional>

// ^FB: text wrapped in a block.
struct FieldBlock {
    int width = 0;
    int lines = 1;
    int spacing = 0;
    char justification = 'L'; // L, C, R or J
    int indent = 0;           // of every line after the first
    int height = 0;           // ^TB: the block's height, whose lines past it are cut
};

// A field's settings from its origin to ^FS.
struct FieldState {
    int x = 0;
    int y = 0;
    bool typeset = false;   // ^FT: the origin is the baseline (bottom left), not the top left
    int justification = -1; // ^FO/^FT's third parameter: 0 left, 1 right; -1 from ^FW
    std::optional<FontChoice> font;
    char rotation = '\0'; // from ^A or the bar code command; ^FW's when none
    bool reverse = false;
    std::optional<FieldBlock> block;
    char hexIndicator = '\0'; // ^FH
    std::optional<QByteArray> data;
    int number = -1; // ^FN: the field of a stored format
    // The bar code command of the field (its two-byte name, e.g. "BC") and its parameters.
    QByteArray barcode;
    QByteArray barcodeArgs;
};
