// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Zpl {

// The largest number of dots a ZPL parameter takes (positions, lengths, sizes: 0 to 32000). A
// number beyond it is not a size the printer would take, so the translations keep it as written.
inline constexpr double MaxDots = 32000;

// Translates a label program made for `fromDpi` dots per inch so that it prints at the same size
// at `toDpi`: the dot-valued parameters of the known commands are scaled, the bitmap fonts U, Q
// and T become the scalable font 0 with explicit sizes, and 2-D bar code magnifications are set
// for the target. Matched commands come out with upper-case names and a trimmed first parameter;
// every other byte passes through. A resolution that is not a positive number of at most 100000
// leaves the text unchanged. One pass, linear in the text.
QByteArray scale(const QByteArray& zpl, qint64 fromDpi, qint64 toDpi);

// Whether the translations take `dpi`: a positive number of at most 100000.
bool isUsableResolution(qint64 dpi);

} // namespace Zpl
