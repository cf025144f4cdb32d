// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ZplRenderer.h"

#include "render/ZplFont.h"
#include "render/ZplInterpreter.h"

namespace ZplRenderer {

// The resolution is checked first and the fonts second, and the program is interpreted only when
// both pass. After a run, whether complete or stopped by `sink`, the skipped commands and the
// interpreter's error are copied into the result.
RenderResult renderEach(const QByteArray& zpl, const RenderOptions& options,
                        const std::function<bool(QImage)>& sink) {
    RenderResult result;
    // Any other resolution, such as 10, is refused before the fonts or the program are looked at.
    if (options.dotsPerMm != 8 && options.dotsPerMm != 12 && options.dotsPerMm != 24) {
        result.error = QStringLiteral("Labels are drawn at 8, 12 or 24 dots per mm, not %1.")
                           .arg(options.dotsPerMm);
        return result;
    }
    result.error = ZplFont::missingFile(ZplFont::files());
    if (!result.ok())
        return result;
    ZplInterpreter interpreter(options, sink);
    interpreter.run(zpl);
    result.skipped = interpreter.skipped();
    result.error = interpreter.error();
    return result;
}

RenderResult render(const QByteArray& zpl, const RenderOptions& options) {
    constexpr qint64 MaxTotalDots = 256'000'000;
    QList<QImage> labels;
    qint64 total = 0;
    bool tooMany = false;
    // Dots are added before the test, so the label that crosses the limit is dropped and the run
    // stops. For example, with two labels of 160 million dots, the total is 320 million at the
    // second, so only the first is kept.
    RenderResult result = renderEach(zpl, options, [&](QImage image) {
        total += qint64(image.width()) * image.height();
        if (total > MaxTotalDots) {
            tooMany = true;
            return false;
        }
        labels.append(std::move(image));
        return true;
    });
    // This message replaces whatever error the interpreter left.
    if (tooMany)
        result.error = QStringLiteral("The labels together pass %1 million dots.")
                           .arg(MaxTotalDots / 1'000'000);
    // The pictures are handed over only when the result is ok(); on an error, even the labels
    // drawn before it are dropped.
    if (result.ok())
        result.labels = std::move(labels);
    return result;
}

} // namespace ZplRenderer
