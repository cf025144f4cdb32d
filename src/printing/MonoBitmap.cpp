// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/MonoBitmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

qint64 scaledCount(qint64 count, double factor) {
    return std::max<qint64>(1, qint64(std::llround(double(count) * factor)));
}

// For each target index, the source index under its centre.
std::vector<qint64> nearest(qint64 targetCount, qint64 sourceCount, double factor) {
    std::vector<qint64> map(static_cast<size_t>(targetCount));
    for (qint64 i = 0; i < targetCount; ++i) {
        const auto source = qint64(std::floor((double(i) + 0.5) / factor));
        map[size_t(i)] = std::clamp<qint64>(source, 0, sourceCount - 1);
    }
    return map;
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
    const qint64 width = qint64(m_rowBytes) * 8;
    const qint64 height = rows();
    if (width == 0 || height == 0)
        return *this;
    const qint64 newWidth = scaledCount(width, factor);
    const qint64 newHeight = scaledCount(height, factor);
    const qint64 newRowBytes = (newWidth + 7) / 8;
    const std::vector<qint64> columns = nearest(newWidth, width, factor);
    const std::vector<qint64> sourceRows = nearest(newHeight, height, factor);
    QByteArray out(qsizetype(newRowBytes * newHeight), '\0');
    const auto* in = reinterpret_cast<const uchar*>(m_bytes.constData());
    auto* dst = reinterpret_cast<uchar*>(out.data());
    qint64 previous = -1;
    for (qint64 y = 0; y < newHeight; ++y) {
        uchar* row = dst + y * newRowBytes;
        const qint64 sy = sourceRows[size_t(y)];
        if (sy == previous) {
            // The same source row again: copy the row just made.
            std::copy(row - newRowBytes, row, row);
            continue;
        }
        previous = sy;
        const uchar* src = in + sy * m_rowBytes;
        for (qint64 x = 0; x < newWidth; ++x) {
            const qint64 sx = columns[size_t(x)];
            if (src[sx >> 3] & (0x80 >> (sx & 7)))
                row[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    return MonoBitmap(qsizetype(newRowBytes), out);
}
