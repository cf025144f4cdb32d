// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ShapeDrawing.h"

#include "render/LabelCanvas.h"

#include <algorithm>
#include <cmath>

namespace ShapeDrawing {
namespace {

struct Span {
    qint64 from = 0;
    qint64 to = 0; // exclusive; from >= to is empty
};

// Row `row` (from the shape's top) of a w x h rectangle whose corners have radius r.
Span roundedRow(qint64 row, qint64 w, qint64 h, double r) {
    if (row < 0 || row >= h || w <= 0)
        return {};
    const double centre = double(row) + 0.5;
    const double fromEdge = std::min(centre, double(h) - centre);
    double inset = 0;
    if (fromEdge < r) {
        const double dy = r - fromEdge;
        inset = r - std::sqrt(std::max(0.0, r * r - dy * dy));
    }
    const auto in = qint64(std::llround(inset));
    return {in, w - in};
}

// Row `row` of the ellipse inscribed in a w x h rectangle.
Span ellipseRow(qint64 row, qint64 w, qint64 h) {
    if (row < 0 || row >= h || w <= 0)
        return {};
    const double a = double(w) / 2;
    const double b = double(h) / 2;
    const double dy = (double(row) + 0.5 - b) / b;
    const double half = a * std::sqrt(std::max(0.0, 1 - dy * dy));
    return {qint64(std::llround(a - half)), qint64(std::llround(a + half))};
}

// One row of an outline: the outer span less the inner one.
void ring(LabelCanvas& canvas, qint64 y, qint64 x, Span outer, Span inner, qint64 innerX, Ink ink) {
    if (outer.from >= outer.to)
        return;
    const qint64 a = x + outer.from;
    const qint64 b = x + outer.to;
    const qint64 c = innerX + inner.from;
    const qint64 d = innerX + inner.to;
    if (inner.from >= inner.to || d <= a || c >= b) {
        canvas.fillSpan(y, a, b, ink);
        return;
    }
    canvas.fillSpan(y, a, std::min(c, b), ink);
    canvas.fillSpan(y, std::max(d, a), b, ink);
}

} // namespace

void box(LabelCanvas& canvas, qint64 x, qint64 y, qint64 w, qint64 h, qint64 thickness,
         int rounding, Ink ink) {
    const double radius = double(std::clamp(rounding, 0, 8)) * double(std::min(w, h)) / 16;
    const qint64 innerW = w - 2 * thickness;
    const qint64 innerH = h - 2 * thickness;
    const double innerRadius = std::max(0.0, radius - double(thickness));
    const qint64 top = std::max<qint64>(0, -y);
    const qint64 bottom = std::min<qint64>(h, canvas.height() - y);
    for (qint64 row = top; row < bottom && !canvas.overBudget(); ++row) {
        const Span inner = innerW > 0 && innerH > 0
                               ? roundedRow(row - thickness, innerW, innerH, innerRadius)
                               : Span{};
        ring(canvas, y + row, x, roundedRow(row, w, h, radius), inner, x + thickness, ink);
    }
}

void ellipse(LabelCanvas& canvas, qint64 x, qint64 y, qint64 w, qint64 h, qint64 thickness,
             Ink ink) {
    const qint64 innerW = w - 2 * thickness;
    const qint64 innerH = h - 2 * thickness;
    const qint64 top = std::max<qint64>(0, -y);
    const qint64 bottom = std::min<qint64>(h, canvas.height() - y);
    for (qint64 row = top; row < bottom && !canvas.overBudget(); ++row) {
        const Span inner =
            innerW > 0 && innerH > 0 ? ellipseRow(row - thickness, innerW, innerH) : Span{};
        ring(canvas, y + row, x, ellipseRow(row, w, h), inner, x + thickness, ink);
    }
}

void diagonal(LabelCanvas& canvas, qint64 x, qint64 y, qint64 w, qint64 h, qint64 thickness,
              bool rising, Ink ink) {
    const qint64 travel = std::max<qint64>(0, w - thickness);
    const qint64 top = std::max<qint64>(0, -y);
    const qint64 bottom = std::min<qint64>(h, canvas.height() - y);
    for (qint64 row = top; row < bottom && !canvas.overBudget(); ++row) {
        const double along = h > 1 ? double(row) / double(h - 1) : 0;
        const auto from = qint64(std::llround((rising ? 1 - along : along) * double(travel)));
        canvas.fillSpan(y + row, x + from, x + from + thickness, ink);
    }
}

} // namespace ShapeDrawing
