// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/RetailLayout.h"

#include <zint.h>

#include <algorithm>
#include <cfloat>

std::optional<RetailLayout> RetailLayout::of(zint_symbol& symbol) {
    const int kind = symbol.symbology;
    if (kind != BARCODE_EANX && kind != BARCODE_UPCA && kind != BARCODE_UPCE)
        return std::nullopt;
    // At half scale zint's vector unit is one module.
    symbol.scale = 0.5f;
    if (ZBarcode_Buffer_Vector(&symbol, 0) >= ZINT_ERROR || !symbol.vector ||
        !symbol.vector->rectangles)
        return std::nullopt;
    const zint_vector& vector = *symbol.vector;
    // The vector has a quiet zone before the first bar.
    float first = FLT_MAX;
    float shortest = FLT_MAX;
    float longest = 0;
    for (const zint_vector_rect* r = vector.rectangles; r; r = r->next) {
        first = std::min(first, r->x);
        shortest = std::min(shortest, r->height);
        longest = std::max(longest, r->height);
    }
    int firstBar = 0;
    while (firstBar < symbol.width &&
           !((symbol.encoded_data[0][firstBar >> 3] >> (firstBar & 7)) & 1))
        ++firstBar;
    const double offset = double(first) - firstBar;
    RetailLayout layout;
    layout.longer = QList<bool>(symbol.width, false);
    layout.descent = double(longest - shortest);
    for (const zint_vector_rect* r = vector.rectangles; r; r = r->next) {
        if (r->height <= shortest)
            continue;
        const int from = std::max(0, int(double(r->x) - offset + 0.5));
        const int to = std::min(symbol.width, from + int(r->width + 0.5f));
        for (int c = from; c < to; ++c)
            layout.longer[c] = true;
    }
    float mainSize = 0;
    for (const zint_vector_string* s = vector.strings; s; s = s->next)
        mainSize = std::max(mainSize, s->fsize);
    for (const zint_vector_string* s = vector.strings; s; s = s->next) {
        Digits d;
        d.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        d.x = double(s->x) - offset;
        d.align = s->halign == 1 ? 'L' : s->halign == 2 ? 'R' : 'C';
        d.baseline = double(s->y - shortest);
        d.size = mainSize > 0 ? double(s->fsize / mainSize) : 1;
        layout.digits.append(d);
    }
    return layout;
}
