// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

struct zint_symbol;

// The standard layout of an EAN or UPC symbol, which printers print: the guard bars (and UPC-A's
// outer characters) reach down into the interpretation line, whose digits stand in groups under
// the bars, the first one (and UPC's last) outside them. Taken from zint's own drawing of the
// symbol, in modules from the first bar.
struct RetailLayout {
    struct Digits {
        QString text;
        double x = 0;        // where the digits stand, as `align` says
        char align = 'C';    // 'C' centred on x, 'L' starting at it, 'R' ending at it
        double baseline = 0; // below the bars' bottom
        double size = 1;     // to the main digits' size
    };

    QList<bool> longer; // per module column: a bar that reaches down
    double descent = 0; // how far those bars reach below the others
    QList<Digits> digits;

    // nullopt for other symbologies, or when zint cannot draw `symbol` (already encoded).
    static std::optional<RetailLayout> of(zint_symbol& symbol);
};
