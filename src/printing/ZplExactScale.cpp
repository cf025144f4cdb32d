// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/ZplExactScale.h"

#include "printing/ZplExactScaler.h"
#include "printing/ZplScale.h"

namespace Zpl {

double dotsPerMm(qint64 dpi) {
    switch (dpi) {
    case 152:
        return 6;
    case 203:
        return 8;
    case 300:
        return 12;
    case 600:
        return 24;
    default:
        return double(dpi) / 25.4;
    }
}

QByteArray scaleExact(const QByteArray& zpl, qint64 fromDpi, qint64 toDpi) {
    if (!isUsableResolution(fromDpi) || !isUsableResolution(toDpi) || zpl.isEmpty())
        return zpl;
    return ZplExactScaler(dotsPerMm(fromDpi), dotsPerMm(toDpi)).run(zpl);
}

} // namespace Zpl
