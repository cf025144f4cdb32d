// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/Ink.h"

#include <QtGlobal>

class LabelCanvas;

// The graphic commands' shapes, row by row as spans: boxes with rounded corners (^GB), ellipses
// and circles (^GE, ^GC) and diagonal lines (^GD). Outlines are `thickness` dots wide inward; a
// thickness of half the shorter side or more fills the shape.
namespace ShapeDrawing {

// `rounding` 0 (square) to 8 (the shorter side's half as the corners' radius).
void box(LabelCanvas& canvas, qint64 x, qint64 y, qint64 w, qint64 h, qint64 thickness,
         int rounding, Ink ink);
void ellipse(LabelCanvas& canvas, qint64 x, qint64 y, qint64 w, qint64 h, qint64 thickness,
             Ink ink);
// Rising from bottom left to top right (`rising`) or falling from top left to bottom right;
// each row holds `thickness` dots of the line.
void diagonal(LabelCanvas& canvas, qint64 x, qint64 y, qint64 w, qint64 h, qint64 thickness,
              bool rising, Ink ink);

} // namespace ShapeDrawing
