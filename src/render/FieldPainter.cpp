// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/FieldPainter.h"

#include "render/FieldPlacement.h"
#include "render/LabelCanvas.h"

#include <cmath>

FieldPainter::FieldPainter(const LabelCanvas& canvas, const FieldPlacement& placement) {
    const QRectF bounds = placement.bounds();
    const QRectF label(0, 0, canvas.width(), canvas.height());
    const QRectF visible = bounds.intersected(label);
    if (visible.isEmpty())
        return;
    m_clip =
        QRect(QPoint(int(std::floor(visible.left())), int(std::floor(visible.top()))),
              QPoint(int(std::ceil(visible.right())) - 1, int(std::ceil(visible.bottom())) - 1));
    if (m_clip.isEmpty())
        return;
    m_mask = QImage(m_clip.size(), QImage::Format_Grayscale8);
    m_mask.fill(0);
    m_painter.begin(&m_mask);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, false);
    m_painter.setPen(Qt::white);
    m_painter.setBrush(Qt::white);
    m_painter.setTransform(placement.transform() *
                           QTransform::fromTranslate(-m_clip.left(), -m_clip.top()));
}

void FieldPainter::finish(LabelCanvas& canvas, Ink ink) {
    if (!visible())
        return;
    m_painter.end();
    canvas.drawMask(m_mask, m_clip.left(), m_clip.top(), ink);
}
