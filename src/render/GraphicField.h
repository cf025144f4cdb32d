// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/Ink.h"

#include <QString>
#include <QtGlobal>

class LabelCanvas;

// ^GF: a bitmap in the label program, as ASCII hex with its compression letters, :B64: or :Z64:
// (type A) or raw bytes (type B), placed with its top left (or, under ^FT, bottom left) at the
// field origin.
namespace GraphicField {

struct Outcome {
    QString error;        // the label must be refused
    bool skipped = false; // a form that is not drawn (type C)
};

// `parameters` runs from after "^GF" to the end of the command. `maxDots` bounds the bitmap.
Outcome draw(LabelCanvas& canvas, const char* parameters, const char* end, qint64 x, qint64 y,
             bool typeset, Ink ink, qint64 maxDots);

// Set bits of rows of `rowBytes` bytes drawn from (x, y), each dot `wide` x `high` dots.
void drawBits(LabelCanvas& canvas, const uchar* bytes, qint64 rowBytes, qint64 rows, qint64 x,
              qint64 y, Ink ink, int wide = 1, int high = 1);

} // namespace GraphicField
