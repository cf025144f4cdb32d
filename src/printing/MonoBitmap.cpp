// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/MonoBitmap.h"

#include "printing/BitmapResampler.h"

#include <algorithm>
#include <cmath>

namespace {

qint64 scaledCount(qint64 count, double factor) {
    return std::max<qint64>(1, qint64(std::llround(double(count) * factor)));
}

} // namespace

MonoBitmap::MonoBitmap(qsizetype rowBytes, QByteArray bytes)
    : m_rowBytes(rowBytes), m_bytes(std::move(bytes)) {}

qint64 MonoBitmap::resampledSize(qsizetype rowBytes, qsizetype rows, double factor, qint64 limit) {
    if (rowBytes <= 0 || rows <= 0 || !(factor > 0) || !std::isfinite(factor))
        return -1;
    const double dots = double(rowBytes) * 8 * factor;
    const double newRows = double(rows) * factor;
    if (dots > double(limit) * 8 || newRows > double(limit))
        return -1;
    const qint64 newRowBytes = (scaledCount(rowBytes * 8, factor) + 7) / 8;
    const qint64 size = newRowBytes * scaledCount(rows, factor);
    return size <= limit ? size : -1;
}

MonoBitmap MonoBitmap::resampled(double factor) const {
    if (rows() == 0)
        return *this;
    BitmapResampler resampler(factor);
    const qint64 newRowBytes = (resampler.scaledCount(qint64(m_rowBytes) * 8) + 7) / 8;
    QByteArray out(qsizetype(newRowBytes * resampler.scaledCount(rows())), Qt::Uninitialized);
    resampler.resample(reinterpret_cast<const uchar*>(m_bytes.constData()), m_rowBytes, rows(),
                       reinterpret_cast<uchar*>(out.data()));
    return MonoBitmap(qsizetype(newRowBytes), out);
}
