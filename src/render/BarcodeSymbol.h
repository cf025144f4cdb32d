// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// A bar code as the renderer draws it: what zint encodes, and the sizes in dots.
struct BarcodeSymbol {
    enum class Text : quint8 { None, Below, Above };

    int symbology = 0; // zint's BARCODE_…
    int inputMode = 0; // zint's input_mode
    int option1 = -1;  // zint's option_1..3; -1 and 0 leave zint's defaults
    int option2 = 0;
    int option3 = 0;
    QByteArray data;
    QByteArray primary; // MaxiCode's structured message
    char rotation = 'N';
    int module = 2;   // the narrow bar, or a matrix module's side
    double ratio = 0; // wide to narrow for two-width codes; 0 for the others
    int height = 10;  // bars, or each row of a stacked code; 0 for matrix codes
    Text text = Text::None;
    int dotsPerMm = 8; // for symbols of a fixed physical size
};
