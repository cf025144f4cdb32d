// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/BarcodeDrawer.h"

#include "render/BarcodeSymbol.h"
#include "render/FieldPainter.h"
#include "render/LabelCanvas.h"
#include "render/RetailLayout.h"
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
QList<double> columnEdges(const zint_symbol& s, const BarcodeSymbol& wanted) {
    QList<double> edges(s.width + 1, 0);
    const double wide = std::round(wanted.ratio * wanted.module);
    int column = 0;
    double x = 0;
    while (column < s.width) {
        int end = column + 1;
        while (end < s.width && isSet(s, 0, end) == isSet(s, 0, column))
            ++end;
        const int run = end - column;
        const double each = wanted.ratio > 0 && run > 1 ? wide / run : wanted.module;
        for (int c = column; c < end; ++c) {
            edges[c] = x;
            x += each;
        }
        column = end;
    }
    edges[s.width] = x;
    return edges;
}

// The interpretation line's font: the bitmap font A, magnified with the module (`size` of it).
ZplFont textFont(const BarcodeSymbol& wanted, double size = 1) {
    const int magnification = std::clamp(int(std::lround(wanted.module * size)), 1, 10);
    return *ZplFont::choose(FontChoice{'A', 9 * magnification, 5 * magnification});
}

// The printer's EAN and UPC digits: OCR-B (font E) from a module of 3 dots at 8 dots/mm (5 at 12,
// 9 at 24), font A below that.
ZplFont retailFont(const BarcodeSymbol& wanted, double size) {
    const int least = wanted.dotsPerMm >= 24 ? 9 : wanted.dotsPerMm >= 12 ? 5 : 3;
    if (wanted.module >= least)
        return *ZplFont::choose(FontChoice{'E', 28, 15});
    return textFont(wanted, size);
}

// An EAN or UPC symbol in its standard layout: the longer bars reach `descent` below the others,
// and the digits stand under the bars (or in a line above them) where the layout puts them,
// the outer ones beside the bars, outside the field's origin.
QString drawRetail(LabelCanvas& canvas, const zint_symbol& s, const RetailLayout& layout,
                   const BarcodeSymbol& wanted, const FieldPlacement::Origin& origin, Ink ink) {
    const double m = wanted.module;
    const double barsWidth = s.width * m;
    const double descent = layout.descent * m;
    const bool above = wanted.text == BarcodeSymbol::Text::Above;
    const bool withText = wanted.text != BarcodeSymbol::Text::None;
    const ZplFont font = retailFont(wanted, 1);
    const double lineTop = above ? 0 : wanted.height;
    struct Placed {
        QString text;
        ZplFont font;
        double left;
        double baseline;
    };
    QList<Placed> placed;
    double lead = 0;
    double trail = 0;
    double bottom = wanted.height + descent;
    for (const RetailLayout::Digits& d : layout.digits) {
        if (!withText)
            break;
        const ZplFont f = retailFont(wanted, d.size);
        const double width = f.width(d.text);
        const double x = d.x * m;
        const double left = d.align == 'L' ? x : d.align == 'R' ? x - width : x - width / 2;
        // Above the bars the digits share one line; below they hang from the bars.
        const double baseline = above ? font.baseline() : lineTop + d.baseline * m;
        placed.append({d.text, f, left, baseline});
        lead = std::max(lead, -left);
        trail = std::max(trail, left + width - barsWidth);
        if (!above)
            bottom = std::max(bottom, baseline + f.lineHeight() - f.baseline());
    }
    const double barsTop = above && withText ? font.lineHeight() + m : 0;
    bottom += barsTop;
    const double width = lead + barsWidth + trail;
    // The bars stand where they would without the outer digits.
    const FieldPlacement barsOnly(barsWidth, bottom, barsTop + wanted.height, wanted.rotation,
                                  origin);
    const FieldPlacement whole(width, bottom, barsTop + wanted.height, wanted.rotation, origin);
    const QPointF shift = barsOnly.transform().mapRect(QRectF(0, 0, barsWidth, bottom)).topLeft() -
                          whole.transform().mapRect(QRectF(lead, 0, barsWidth, bottom)).topLeft();
    FieldPlacement::Origin moved = origin;
    moved.x += shift.x();
    moved.y += shift.y();
    const FieldPlacement placement(width, bottom, barsTop + wanted.height, wanted.rotation, moved);
    FieldPainter painter(canvas, placement);
    if (!painter.visible())
        return {};
    QPainter& p = painter.painter();
    for (int column = 0; column < s.width;) {
        if (!isSet(s, 0, column)) {
            ++column;
            continue;
        }
        int end = column + 1;
        while (end < s.width && isSet(s, 0, end))
            ++end;
        const double height = wanted.height + (layout.longer.value(column) ? descent : 0);
        p.fillRect(QRectF(lead + column * m, barsTop, (end - column) * m, height), Qt::white);
        column = end;
    }
    for (const Placed& d : placed)
        d.font.draw(p, lead + d.left, d.baseline, d.text);
    painter.finish(canvas, ink);
    return {};
}

// MaxiCode's hexagons and rings come from zint's own picture of the symbol, brought to the
// symbol's fixed size of 28.14 x 26.91 mm (1.11 x 1.054 in) by nearest neighbour.
QString drawMaxiCode(LabelCanvas& canvas, zint_symbol& symbol, const FieldPlacement::Origin& origin,
                     Ink ink, int dotsPerMm) {
    symbol.scale = 4;
    if (ZBarcode_Buffer(&symbol, 0) >= ZINT_ERROR || !symbol.bitmap)
        return QString::fromLatin1(symbol.errtxt);
    const int width = int(std::lround(28.14 * dotsPerMm));
    const int height = int(std::lround(26.91 * dotsPerMm));
    QImage mask(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        const int sy =
            std::min(symbol.bitmap_height - 1, (2 * y + 1) * symbol.bitmap_height / (2 * height));
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int sx =
                std::min(symbol.bitmap_width - 1, (2 * x + 1) * symbol.bitmap_width / (2 * width));
            row[x] = symbol.bitmap[3 * (qsizetype(sy) * symbol.bitmap_width + sx)] < 128 ? 255 : 0;
        }
    }
    canvas.drawMask(mask, qint64(origin.x), qint64(origin.typeset ? origin.y - height : origin.y),
                    ink);
    return {};
}

} // namespace

QString draw(LabelCanvas& canvas, const BarcodeSymbol& wanted, const FieldPlacement::Origin& origin,
             Ink ink) {
    Symbol symbol(ZBarcode_Create());
    if (!symbol)
        return QStringLiteral("out of memory");
    symbol->symbology = wanted.symbology;
    symbol->input_mode = wanted.inputMode;
    if (wanted.option1 >= 0)
        symbol->option_1 = wanted.option1;
    symbol->option_2 = wanted.option2;
    symbol->option_3 = wanted.option3;
    symbol->show_hrt = wanted.text != BarcodeSymbol::Text::None;
    qstrncpy(symbol->primary, wanted.primary.constData(), sizeof symbol->primary);
    const int status = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(wanted.data.constData()),
        int(wanted.data.size()));
    if (status >= ZINT_ERROR)
        return QString::fromLatin1(symbol->errtxt);
    if (wanted.symbology == BARCODE_MAXICODE)
        return drawMaxiCode(canvas, *symbol, origin, ink, wanted.dotsPerMm);
    if (const std::optional<RetailLayout> retail = RetailLayout::of(*symbol))
        return drawRetail(canvas, *symbol, *retail, wanted, origin, ink);
    const zint_symbol& s = *symbol;
    const bool matrix = wanted.height <= 0;
    const QList<double> edges = matrix ? QList<double>() : columnEdges(s, wanted);
    const double barsWidth = matrix ? double(s.width) * wanted.module : edges.last();
    // Rows are the field's height each (a matrix's the module), but the one-module separator
    // rows of stacked codes stay one module high.
    QList<double> rowTops(s.rows + 1, 0);
    for (int row = 0; row < s.rows; ++row) {
        const bool separator =
            !matrix && s.rows > 1 && s.row_height[row] > 0 && s.row_height[row] <= 1.5f;
        rowTops[row + 1] =
            rowTops[row] + (matrix || separator ? double(wanted.module) : double(wanted.height));
    }
    const double barsHeight = rowTops.last();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s.text));
    const bool withText = !matrix && wanted.text != BarcodeSymbol::Text::None && !text.isEmpty();
    const ZplFont font = textFont(wanted);
    const double textHeight = withText ? font.lineHeight() + wanted.module : 0;
    const double barsTop = wanted.text == BarcodeSymbol::Text::Above ? textHeight : 0;
    const FieldPlacement placement(std::max(barsWidth, withText ? font.width(text) : 0.0),
                                   barsHeight + textHeight, barsTop + barsHeight, wanted.rotation,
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
            const double x = matrix ? column * wanted.module : edges[column];
            const double right = matrix ? end * wanted.module : edges[end];
            p.fillRect(QRectF(x, y, right - x, rowHeight), Qt::white);
            column = end;
        }
    }
    if (withText) {
        const double x = (barsWidth - font.width(text)) / 2;
        const double top =
            wanted.text == BarcodeSymbol::Text::Above ? 0 : barsHeight + wanted.module;
        font.draw(p, std::max(0.0, x), top + font.baseline(), text);
    }
    painter.finish(canvas, ink);
    return {};
}

} // namespace BarcodeDrawer
