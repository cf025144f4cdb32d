// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Zpl {

// Translates a label program made for `fromDpi` so that it prints at the same size at `toDpi`,
// on the true dot pitch of each head (152, 203, 300 and 600 dpi are 6, 8, 12 and 24 dots/mm):
// every position and size is scaled to the nearest dot, bitmap fonts keep their letter at the
// nearest magnification, bar code modules and 2-D magnifications follow, and graphics (^GF,
// ~DG) are resampled. Field data, tilde commands and every byte the rules do not name pass
// through unchanged. A resolution that is not a positive number of at most 100000 leaves the
// text unchanged. One pass; graphics are resampled within a budget that grows with the text.
QByteArray scaleExact(const QByteArray& zpl, qint64 fromDpi, qint64 toDpi);

// The dots per millimetre of a head sold as `dpi`.
double dotsPerMm(qint64 dpi);

} // namespace Zpl
