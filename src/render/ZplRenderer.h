// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/RenderOptions.h"
#include "render/RenderResult.h"

#include <QByteArray>
#include <QImage>

#include <functional>

// Draws ZPL label programs as printers print them: one picture per label (^XA to ^XZ), in dots.
// A label larger than 32 million dots, or a graphic beyond its stated size, refuses the program.
// Text needs a QGuiApplication (its fonts).
namespace ZplRenderer {

// Every label at once; a program whose pictures together pass 256 million dots is refused.
RenderResult render(const QByteArray& zpl, const RenderOptions& options);

// Each label as it is finished, handed to `sink`; the result carries no pictures. Returns
// early, without an error, when `sink` returns false.
RenderResult renderEach(const QByteArray& zpl, const RenderOptions& options,
                        const std::function<bool(QImage)>& sink);

} // namespace ZplRenderer
