// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

// A 1-bit image as ZPL graphics hold it: rows of `rowBytes` bytes, the leftmost dot in the high
// bit, a set bit printing black.
class MonoBitmap {
public:
    MonoBitmap() = default;
    MonoBitmap(qsizetype rowBytes, QByteArray bytes);

    qsizetype rowBytes() const { return m_rowBytes; }
    qsizetype rows() const { return m_rowBytes > 0 ? m_bytes.size() / m_rowBytes : 0; }
    const QByteArray& bytes() const { return m_bytes; }

    // The image at `factor` times its size, nearest neighbour: every dot of the result takes the
    // source dot under its centre. The width in dots and the rows are rounded, at least one each.
    MonoBitmap resampled(double factor) const;

    // The size resampled() gives, in bytes; -1 when it does not fit `limit`.
    static qint64 resampledSize(qsizetype rowBytes, qsizetype rows, double factor, qint64 limit);

private:
    qsizetype m_rowBytes = 0;
    QByteArray m_bytes;
};
