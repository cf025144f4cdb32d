// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/BarcodeDrawer.h"

#include "render/BarcodeSpec.h"
#include "render/FieldPainter.h"
#include "render/ZplFont.h"

#include <zint.h>

#include <QList>

#include <algorithm>
#include <cmath>
#include <memory>

namespace BarcodeDrawer {
namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

bool isSet(const zint_symbol& s, int row, int column) {
    return (s.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

// Each module column's left edge and width in dots. Two-width codes draw a run of one module
// narrow and a longer run wide; the others draw every module the narrow width.
QList<double> columnEdges(const zint_symbol& s, const BarcodeSpec& spec) {
    QList<double> edges(s.width + 1, 0);
    const double wide = std::round(spec.ratio * spec.module);
    int column = 0;
    double x = 0;
    while (column < s.width) {
        int end = column + 1;
        while (end < s.width && isSet(s, 0, end) == isSet(s, 0, column))
            ++end;
        const int run = end - column;
        const double each = spec.ratio > 0 && run > 1 ? wide / run : spec.module;
        for (int c = column; c < end; ++c) {
            edges[c] = x;
            x += each;
        }
        column = end;
    }
    edges[s.width] = x;
    return edges;
}

// The interpretation line's font: the bitmap font A, magnified with the module.
ZplFont textFont(const BarcodeSpec& spec) {
    const int magnification = std::clamp(spec.module, 1, 10);
    return *ZplFont::choose(FontChoice{'A', 9 * magnification, 5 * magnification});
}

} // namespace

QString draw(LabelCanvas& canvas, const BarcodeSpec& spec, const FieldPlacement::Origin& origin,
             Ink ink) {
    Symbol symbol(ZBarcode_Create());
    if (!symbol)
        return QStringLiteral("out of memory");
    symbol->symbology = spec.symbology;
    symbol->input_mode = spec.inputMode;
    if (spec.option1 >= 0)
        symbol->option_1 = spec.option1;
    symbol->option_2 = spec.option2;
    symbol->option_3 = spec.option3;
    symbol->show_hrt = spec.text != BarcodeSpec::Text::None;
    const int status =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(spec.data.constData()),
                        int(spec.data.size()));
    if (status >= ZINT_ERROR)
        return QString::fromLatin1(symbol->errtxt);
    const zint_symbol& s = *symbol;
    const bool matrix = spec.height <= 0;
    const QList<double> edges = matrix ? QList<double>() : columnEdges(s, spec);
    const double barsWidth = matrix ? double(s.width) * spec.module : edges.last();
    // Rows are the field's height each (a matrix's the module), but the one-module separator
    // rows of stacked codes stay one module high.
    QList<double> rowTops(s.rows + 1, 0);
    for (int row = 0; row < s.rows; ++row) {
        const bool separator =
            !matrix && s.rows > 1 && s.row_height[row] > 0 && s.row_height[row] <= 1.5f;
        rowTops[row + 1] =
            rowTops[row] + (matrix || separator ? double(spec.module) : double(spec.height));
    }
    const double barsHeight = rowTops.last();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s.text));
    const bool withText = !matrix && spec.text != BarcodeSpec::Text::None && !text.isEmpty();
    const ZplFont font = textFont(spec);
    const double textHeight = withText ? font.lineHeight() + spec.module : 0;
    const double barsTop = spec.text == BarcodeSpec::Text::Above ? textHeight : 0;
    const FieldPlacement placement(std::max(barsWidth, withText ? font.width(text) : 0.0),
                                   barsHeight + textHeight, barsTop + barsHeight, spec.rotation,
                                   origin);
    FieldPainter painter(canvas, placement);
    if (!painter.visible())
        return {};
    QPainter& p = painter.painter();
    for (int row = 0; row < s.rows; ++row) {
        const double y = barsTop + rowTops[row];
        const double rowHeight = rowTops[row + 1] - rowTops[row];
        for (int column = 0; column < s.width;) {
            if (!isSet(s, row, column)) {
                ++column;
                continue;
            }
            int end = column + 1;
            while (end < s.width && isSet(s, row, end))
                ++end;
            const double x = matrix ? column * spec.module : edges[column];
            const double right = matrix ? end * spec.module : edges[end];
            p.fillRect(QRectF(x, y, right - x, rowHeight), Qt::white);
            column = end;
        }
    }
    if (withText) {
        const double x = (barsWidth - font.width(text)) / 2;
        const double top = spec.text == BarcodeSpec::Text::Above ? 0 : barsHeight + spec.module;
        font.draw(p, std::max(0.0, x), top + font.baseline(), text);
    }
    painter.finish(canvas, ink);
    return {};
}

} // namespace BarcodeDrawer
