// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/GraphicField.h"

#include "printing/ZplGraphicCodec.h"
#include "render/CommandArgs.h"
#include "render/LabelCanvas.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace GraphicField {

void drawBits(LabelCanvas& canvas, const uchar* bytes, qint64 rowBytes, qint64 rows, qint64 x,
              qint64 y, Ink ink, int wide, int high) {
    const qint64 first = std::max<qint64>(0, -y / high);
    const qint64 last = std::min<qint64>(rows, (canvas.height() - y + high - 1) / high);
    const qint64 dots = rowBytes * 8;
    for (qint64 r = first; r < last && !canvas.overBudget(); ++r) {
        const uchar* row = bytes + r * rowBytes;
        qint64 d = 0;
        while (d < dots) {
            if (row[d >> 3] == 0 && (d & 7) == 0) {
                d += 8;
                continue;
            }
            if (!(row[d >> 3] & (0x80 >> (d & 7)))) {
                ++d;
                continue;
            }
            const qint64 from = d;
            while (d < dots && (row[d >> 3] & (0x80 >> (d & 7))))
                ++d;
            for (int k = 0; k < high; ++k)
                canvas.fillSpan(y + r * high + k, x + from * wide, x + d * wide, ink);
        }
    }
}

Outcome draw(LabelCanvas& canvas, const char* parameters, const char* end, qint64 x, qint64 y,
             bool typeset, Ink ink, qint64 maxDots) {
    // The data runs from after the fourth comma, and may hold commas of its own.
    const char* commas[4] = {};
    const char* scan = parameters;
    for (const char*& comma : commas) {
        comma = static_cast<const char*>(std::memchr(scan, ',', size_t(end - scan)));
        if (!comma)
            return {};
        scan = comma + 1;
    }
    const CommandArgs args(parameters, commas[3]);
    const char type = args.letter(0, 'A');
    const qint64 binaryBytes = args.integer(1, 0, 0, qint64(1) << 40);
    const qint64 total = args.integer(2, 0, 0, qint64(1) << 40);
    const qint64 rowBytes = args.integer(3, 0, 0, qint64(1) << 40);
    if (type == 'C')
        return {QString(), true};
    if (total <= 0 || rowBytes <= 0)
        return {};
    if (total > maxDots / 8 || rowBytes > maxDots / 8)
        return {QStringLiteral("A graphic of %1 bytes is larger than a label can be.").arg(total),
                false};
    QByteArray image(total, '\0');
    auto* out = reinterpret_cast<uchar*>(image.data());
    const char* data = commas[3] + 1;
    if (type == 'B') {
        if (binaryBytes > total)
            return {QStringLiteral("A graphic holds %1 bytes, more than the %2 it states.")
                        .arg(binaryBytes)
                        .arg(total),
                    false};
        std::memcpy(out, data, size_t(std::min<qint64>(binaryBytes, end - data)));
    } else if (!ZplGraphicCodec::decodeInto(data, end, rowBytes, out, total)) {
        return {QStringLiteral("A graphic's data does not decode to the %1 bytes it states.")
                    .arg(total),
                false};
    }
    const qint64 rows = total / rowBytes;
    drawBits(canvas, out, rowBytes, rows, x, typeset ? y - rows : y, ink);
    return {};
}

} // namespace GraphicField
