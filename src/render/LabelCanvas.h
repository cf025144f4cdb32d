// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/Ink.h"

#include <QImage>

// The dots of one label (0 black, 255 white). Everything drawn is clipped to it, and the dots
// drawn are counted against a budget, so that a short program cannot keep the renderer busy
// far beyond the size of its labels.
class LabelCanvas final {
public:
    LabelCanvas(int width, int height, qint64 budget);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    bool overBudget() const { return m_budget < 0; }

    // Dots [x0, x1) of row y.
    void fillSpan(qint64 y, qint64 x0, qint64 x1, Ink ink);
    void fillRect(qint64 x, qint64 y, qint64 w, qint64 h, Ink ink);
    // Every non-zero dot of `mask` (Format_Grayscale8) at (x, y) onward.
    void drawMask(const QImage& mask, qint64 x, qint64 y, Ink ink);

    // The finished picture; `upsideDown` turns it half a turn (^POI).
    QImage take(bool upsideDown);

private:
    QImage m_image;
    qint64 m_budget;
};
