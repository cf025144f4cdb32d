// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/FieldPlacement.h"
#include "render/FieldState.h"
#include "render/Ink.h"

#include <QString>

class LabelCanvas;
class ZplFont;

// A text field: one line, or a ^FB block, in its font, turned and placed at its origin.
namespace TextField {

void draw(LabelCanvas& canvas, const QString& text, const ZplFont& font, char rotation,
          const FieldPlacement::Origin& origin, const std::optional<FieldBlock>& block, Ink ink);

} // namespace TextField
