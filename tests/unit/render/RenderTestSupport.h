// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/ZplRenderer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace RenderTest {

// One dot of a picture that must be black or white.
struct Dot {
    int x;
    int y;
    bool black;
};

inline bool isBlack(const QImage& image, int x, int y) {
    return image.valid(x, y) && qGray(image.pixel(x, y)) < 128;
}

inline void expectDots(const QImage& image, const std::vector<Dot>& dots) {
    for (const Dot& d : dots) {
        EXPECT_EQ(isBlack(image, d.x, d.y), d.black)
            << "dot " << d.x << ',' << d.y << " of " << image.width() << 'x' << image.height();
    }
}

// The smallest rectangle holding every black dot; empty when there is none.
inline QRect inkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] < 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

inline RenderResult renderAt(const QByteArray& zpl, int dotsPerMm) {
    RenderOptions options;
    options.dotsPerMm = dotsPerMm;
    return ZplRenderer::render(zpl, options);
}

} // namespace RenderTest
