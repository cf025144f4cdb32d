// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/TextField.h"

#include "render/FieldPainter.h"
#include "render/TextBlock.h"
#include "render/ZplFont.h"

#include <algorithm>

namespace TextField {

void draw(LabelCanvas& canvas, const QString& text, const ZplFont& font, char rotation,
          const FieldPlacement::Origin& origin, const std::optional<FieldBlock>& block, Ink ink) {
    if (!block) {
        const FieldPlacement placement(font.width(text), font.lineHeight(), font.baseline(),
                                       rotation, origin);
        FieldPainter painter(canvas, placement);
        if (!painter.visible())
            return;
        font.draw(painter.painter(), 0, font.baseline(), text);
        painter.finish(canvas, ink);
        return;
    }
    FieldBlock fitted = *block;
    if (fitted.height > 0) // ^TB: as many lines as its height holds
        fitted.lines = std::max(1, int(fitted.height / std::max(1.0, font.lineHeight())));
    const TextBlock lines(text, font, fitted);
    // Lines may be drawn closer than their height, never above the one before.
    const double pitch = std::max(0.0, font.lineHeight() + fitted.spacing);
    const double height = font.lineHeight() + pitch * (fitted.lines - 1);
    // Under ^FT a block stands on its last line's baseline.
    const double anchor = height - font.lineHeight() + font.baseline();
    FieldPlacement::Origin blockOrigin = origin;
    blockOrigin.right = false; // the block's own justification places its lines
    // A block of width 0 is as wide as its widest line.
    double width = block->width;
    if (width <= 0) {
        for (const TextBlock::Line& line : lines.lines()) {
            for (const TextBlock::Word& word : line.words)
                width = std::max(width, word.x + font.width(word.text));
        }
    }
    const FieldPlacement placement(width, std::max(height, double(fitted.height)), anchor, rotation,
                                   blockOrigin);
    FieldPainter painter(canvas, placement);
    if (!painter.visible())
        return;
    for (const TextBlock::Line& line : lines.lines()) {
        if (fitted.height > 0 && line.overflow)
            break; // ^TB cuts what does not fit
        for (const TextBlock::Word& word : line.words)
            font.draw(painter.painter(), word.x, pitch * line.row + font.baseline(), word.text);
    }
    painter.finish(canvas, ink);
}

} // namespace TextField
