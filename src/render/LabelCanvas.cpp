// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/LabelCanvas.h"

#include <algorithm>
#include <cstring>

LabelCanvas::LabelCanvas(int width, int height, qint64 budget)
    : m_image(width, height, QImage::Format_Grayscale8), m_budget(budget) {
    m_image.fill(255);
}

void LabelCanvas::fillSpan(qint64 y, qint64 x0, qint64 x1, Ink ink) {
    if (y < 0 || y >= m_image.height())
        return;
    x0 = std::max<qint64>(x0, 0);
    x1 = std::min<qint64>(x1, m_image.width());
    if (x0 >= x1)
        return;
    m_budget -= x1 - x0;
    uchar* row = m_image.scanLine(int(y));
    if (ink == Ink::Reverse) {
        for (qint64 x = x0; x < x1; ++x)
            row[x] = uchar(~row[x]);
    } else {
        std::memset(row + x0, ink == Ink::Black ? 0 : 255, size_t(x1 - x0));
    }
}

void LabelCanvas::fillRect(qint64 x, qint64 y, qint64 w, qint64 h, Ink ink) {
    const qint64 top = std::max<qint64>(y, 0);
    const qint64 bottom = std::min<qint64>(y + h, m_image.height());
    for (qint64 r = top; r < bottom; ++r)
        fillSpan(r, x, x + w, ink);
}

void LabelCanvas::drawMask(const QImage& mask, qint64 x, qint64 y, Ink ink) {
    const qint64 top = std::max<qint64>(0, -y);
    const qint64 bottom = std::min<qint64>(mask.height(), m_image.height() - y);
    const qint64 left = std::max<qint64>(0, -x);
    const qint64 right = std::min<qint64>(mask.width(), m_image.width() - x);
    if (left >= right)
        return;
    for (qint64 r = top; r < bottom; ++r) {
        const uchar* from = mask.constScanLine(int(r));
        uchar* to = m_image.scanLine(int(y + r)) + x;
        m_budget -= right - left;
        for (qint64 c = left; c < right; ++c) {
            if (from[c] == 0)
                continue;
            to[c] = ink == Ink::Black ? 0 : ink == Ink::White ? 255 : uchar(~to[c]);
        }
    }
}

QImage LabelCanvas::take(bool upsideDown) {
    QImage image = std::move(m_image);
    if (upsideDown)
        image.mirror(true, true);
    return image;
}
