// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/Ink.h"

#include <QImage>
#include <QPainter>
#include <QRect>

class FieldPlacement;
class LabelCanvas;

// A field drawn in its own upright coordinates onto a mask as large as the part of it that
// falls on the label, then put onto the label in its ink. Nothing outside the label is drawn,
// however large the field says it is.
class FieldPainter final {
public:
    FieldPainter(const LabelCanvas& canvas, const FieldPlacement& placement);
    Q_DISABLE_COPY_MOVE(FieldPainter)

    // False when no part of the field is on the label.
    bool visible() const { return !m_clip.isEmpty(); }
    // White draws; only while visible().
    QPainter& painter() { return m_painter; }
    void finish(LabelCanvas& canvas, Ink ink);

private:
    QRect m_clip;
    QImage m_mask;
    QPainter m_painter;
};
