// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Zpl {

// Sets the first ^PW to the width and the first ^LL to the height in dots (each on a line of its
// own). Later ^PW/^LL stay; a text without them is returned unchanged. Whatever is not rewritten
// reaches the printer exactly as it was in the file.
QByteArray setSize(const QByteArray& zpl, qint64 dpi, double widthInches, double heightInches);

// `inches` at `dpi`, to the nearest dot: 2.25 in at 203 dpi is 457 dots. A size no printer has (not
// finite, or beyond a million dots) gives 0.
qint64 dots(double inches, qint64 dpi);

} // namespace Zpl
