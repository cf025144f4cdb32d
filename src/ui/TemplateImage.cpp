// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TemplateImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace TemplateImage {

QImage recoloured(const QImage& image, const QColor& colour) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const auto map = [](int value, int target) { return value == 0 ? target : 0; };
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = line[x];
            line[x] = qRgba(map(qRed(pixel), colour.red()), map(qGreen(pixel), colour.green()),
                            map(qBlue(pixel), colour.blue()), qAlpha(pixel));
        }
    }
    return out;
}

namespace {

// A transparent square with a painter scaled to a 16 x 16 grid.
class Canvas {
public:
    explicit Canvas(int size) : m_image(size, size, QImage::Format_ARGB32) {
        m_image.fill(Qt::transparent);
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.scale(size / 16.0, size / 16.0);
    }
    QPainter& painter() { return m_painter; }
    QImage take() {
        m_painter.end();
        return m_image;
    }

private:
    QImage m_image;
    QPainter m_painter;
};

// Antialiased edges must stay black: only the transparency carries the form.
QImage blackened(QImage image) {
    return recoloured(recoloured(image, Qt::white), Qt::black);
}

void labelShape(QPainterPath& path) {
    path.addRoundedRect(QRectF(2.5, 1, 11, 14), 1.5, 1.5);
    for (int line = 0; line < 3; ++line)
        path.addRect(QRectF(4.5, 4 + 3 * line, 7, 1.2));
    path.setFillRule(Qt::OddEvenFill);
}

} // namespace

QImage statusIcon(int size) {
    Canvas canvas(size);
    QPainterPath label;
    labelShape(label);
    canvas.painter().fillPath(label, Qt::black);
    return blackened(canvas.take());
}

QImage printerIcon(int size) {
    Canvas canvas(size);
    QPainter& p = canvas.painter();
    QPainterPath body;
    body.addRoundedRect(QRectF(1, 5, 14, 7), 1.5, 1.5);
    body.addRect(QRectF(4, 9, 8, 1));
    body.setFillRule(Qt::OddEvenFill);
    p.fillPath(body, Qt::black);
    p.fillRect(QRectF(4, 1.5, 8, 3), Qt::black);
    p.fillRect(QRectF(4.5, 11, 7, 3.5), Qt::black);
    return blackened(canvas.take());
}

QImage watchIcon(int size) {
    Canvas canvas(size);
    QPainter& p = canvas.painter();
    QPainterPath folder;
    folder.moveTo(1, 3);
    folder.lineTo(6, 3);
    folder.lineTo(7.5, 4.5);
    folder.lineTo(15, 4.5);
    folder.lineTo(15, 14);
    folder.lineTo(1, 14);
    folder.closeSubpath();
    // An eye cut out of the folder.
    QPainterPath eye;
    eye.moveTo(3.5, 9.5);
    eye.quadTo(8, 5, 12.5, 9.5);
    eye.quadTo(8, 14, 3.5, 9.5);
    QPainterPath pupil;
    pupil.addEllipse(QPointF(8, 9.5), 1.4, 1.4);
    p.fillPath(folder.subtracted(eye).united(pupil), Qt::black);
    return blackened(canvas.take());
}

QImage connectionIcon(int size) {
    Canvas canvas(size);
    QPainter& p = canvas.painter();
    // Two links of a chain.
    QPen pen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.translate(8, 8);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-7, -2.5, 8, 5), 2.5, 2.5);
    p.drawRoundedRect(QRectF(-1, -2.5, 8, 5), 2.5, 2.5);
    return blackened(canvas.take());
}

QImage productIcon(int size) {
    Canvas canvas(size);
    QPainter& p = canvas.painter();
    QPainterPath label;
    label.addRoundedRect(QRectF(2.5, 1, 11, 14), 1.5, 1.5);
    p.fillPath(label, QColor(245, 242, 248));
    p.setPen(QPen(QColor(42, 42, 43), 1.0));
    p.drawPath(label);
    for (int line = 0; line < 3; ++line)
        p.fillRect(QRectF(4.5, 4 + 3 * line, 7, 1.2), QColor(42, 42, 43));
    return canvas.take();
}

QIcon productIconSet() {
    QIcon icon;
    for (const int size : {16, 22, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(productIcon(size)));
    return icon;
}

} // namespace TemplateImage
