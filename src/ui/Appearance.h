// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

// Light and dark appearance, read from the palette: Qt 6.4 has no colour-scheme query, and a
// dark theme shows itself in a dark window colour.
namespace Appearance {

bool isDark(const QPalette& palette);
// The settings window's background.
QColor windowBackground(bool dark);
// Text fields and check boxes on the dark background.
QColor fieldBackground();
// The selected tab's fill: the palette's highlight.
QColor accent(const QPalette& palette);

} // namespace Appearance
