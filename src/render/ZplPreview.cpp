// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ZplPreview.h"

#include "render/ZplRenderer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

namespace ZplPreview {

LabelPictures draw(const QByteArray& zpl, const RenderOptions& options) {
    LabelPictures pictures;
    // Text is drawn with the fonts of a graphical application; a program without one cannot.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        pictures.error = QStringLiteral("Labels can only be drawn by the graphical program.");
        return pictures;
    }
    qint64 dots = 0;
    bool tooMuch = false;
    const RenderResult result = ZplRenderer::renderEach(zpl, options, [&](const QImage& image) {
        dots += qint64(image.width()) * image.height();
        if (pictures.pngs.size() == MaxLabels || dots > MaxDots) {
            tooMuch = true;
            return false;
        }
        // The pictures are black and white: one bit a dot keeps them small and quick to write.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(&buffer, "PNG");
        pictures.pngs.append(png);
        return true;
    });
    if (!result.ok())
        pictures.error = result.error;
    else if (tooMuch)
        pictures.error = QStringLiteral("A preview shows at most %1 labels of %2 million dots in "
                                        "all.")
                             .arg(MaxLabels)
                             .arg(MaxDots / 1'000'000);
    if (!pictures.error.isEmpty()) {
        pictures.pngs.clear();
        return pictures;
    }
    pictures.skipped = result.skipped.keys();
    return pictures;
}

} // namespace ZplPreview
