// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/LabelPictures.h"
#include "render/RenderOptions.h"

#include <QByteArray>

// The pictures of a label program for someone to look at: 1-bit PNGs, and at most what a person
// looks at, so that a request for a preview is answered without delay.
namespace ZplPreview {

// More labels, or more dots in all, refuse the program.
inline constexpr int MaxLabels = 50;
inline constexpr qint64 MaxDots = 64'000'000;

LabelPictures draw(const QByteArray& zpl, const RenderOptions& options);

} // namespace ZplPreview
