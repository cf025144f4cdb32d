// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

// Template pictures: black shapes on transparency, recoloured when drawn so that one shape
// suits a light or a dark surface.
namespace TemplateImage {

// Every pixel whose red, green or blue is 0 takes that channel of `colour`; any other channel
// value becomes 0. Transparency is kept.
QImage recoloured(const QImage& image, const QColor& colour);

// The artwork, drawn in code at `size` pixels square so that it needs no image files.
QImage statusIcon(int size);
QImage printerIcon(int size);
QImage watchIcon(int size);
QImage connectionIcon(int size);

// The product icon in colour (window icons, the title row, the about window).
QImage productIcon(int size);
QIcon productIconSet();

} // namespace TemplateImage
