// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRectF>
#include <QTransform>

// Where a field drawn upright in its own w x h box lands on the label: turned by its rotation
// (N, R a quarter clockwise, I half, B three quarters) and placed at its origin. Under ^FO the
// turned box's top left is the origin; under ^FT the field's anchor (the baseline's start for
// text, the bars' bottom left for bar codes) is. Right justification puts the field's end there.
class FieldPlacement final {
public:
    struct Origin {
        double x = 0;
        double y = 0;
        bool typeset = false;
        bool right = false;
    };

    FieldPlacement(double w, double h, double anchorY, char rotation, const Origin& origin);

    const QTransform& transform() const { return m_transform; }
    QRectF bounds() const { return m_transform.mapRect(QRectF(0, 0, m_w, m_h)); }

private:
    double m_w;
    double m_h;
    QTransform m_transform;
};
