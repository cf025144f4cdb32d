// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/FieldPlacement.h"

namespace {

// The field's box turned, with the turned box's top left at 0,0.
QTransform turned(char rotation, double w, double h) {
    switch (rotation) {
    case 'R':
        return QTransform(0, 1, -1, 0, h, 0);
    case 'I':
        return QTransform(-1, 0, 0, -1, w, h);
    case 'B':
        return QTransform(0, -1, 1, 0, 0, w);
    default:
        return QTransform();
    }
}

} // namespace

FieldPlacement::FieldPlacement(double w, double h, double anchorY, char rotation,
                               const Origin& origin)
    : m_w(w), m_h(h) {
    const QTransform turn = turned(rotation, w, h);
    QPointF shift(origin.x, origin.y);
    if (origin.typeset) {
        shift -= turn.map(QPointF(origin.right ? w : 0, anchorY));
    } else if (origin.right) {
        if (rotation == 'R' || rotation == 'B')
            shift.ry() -= w;
        else
            shift.rx() -= w;
    }
    m_transform = turn * QTransform::fromTranslate(shift.x(), shift.y());
}
