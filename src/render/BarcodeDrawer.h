// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/FieldPlacement.h"
#include "render/Ink.h"

#include <QString>

class LabelCanvas;
struct BarcodeSymbol;

// A bar code encoded by zint and drawn from its modules at exact sizes in dots: the narrow bar
// (or matrix module) is wanted.module dots, a two-width code's wide elements wanted.ratio times
// that, rows wanted.height dots, with the interpretation line above or below the bars.
namespace BarcodeDrawer {

// An empty string when drawn, else why zint refused the data.
QString draw(LabelCanvas& canvas, const BarcodeSymbol& wanted, const FieldPlacement::Origin& origin,
             Ink ink);

} // namespace BarcodeDrawer
