// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Appearance.h"

namespace Appearance {

bool isDark(const QPalette& palette) {
    // Lightness runs from 0 to 255. A window colour of lightness 42 counts as dark; one of 245
    // counts as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor windowBackground(bool dark) {
    return dark ? QColor(42, 42, 43) : QColor(245, 242, 248);
}

QColor fieldBackground() {
    return QColor(66, 66, 70);
}

QColor accent(const QPalette& palette) {
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    // Falls back to a fixed blue when the palette has no valid active highlight.
    return highlight.isValid() ? highlight : QColor(22, 116, 213);
}

} // namespace Appearance
