// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SettingsTabButton.h"

#include "ui/Appearance.h"
#include "ui/TemplateImage.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

// Not auto-exclusive: an owner's exclusive QButtonGroup, as in the settings window, keeps one cell
// checked.
SettingsTabButton::SettingsTabButton(const QString& caption, const QImage& icon, bool first,
                                     QWidget* parent)
    : QToolButton(parent), m_icon(icon), m_first(first) {
    setText(caption);
    setAccessibleName(caption);
    setCheckable(true);
    setAutoExclusive(false);
    setFocusPolicy(Qt::StrongFocus);
    // The cells share the strip's width; their height follows the caption's font.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Width is the larger of CellWidth and the caption plus 12; height the larger of CellHeight and
// baseline offsets plus ascent, so an ascent of 13 gives 38 + 13 + 10 = 61, one more than 60.
QSize SettingsTabButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {std::max(CellWidth, metrics.horizontalAdvance(text()) + 12),
            std::max(CellHeight, CaptionBaseline + metrics.ascent() + BaselineFromBottom)};
}

QColor SettingsTabButton::focusFrameColour(bool selected, const QPalette& palette) {
    // White on the accent fill; the accent on the plain cell, light or dark.
    return selected ? QColor(Qt::white) : Appearance::accent(palette);
}

void SettingsTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = Appearance::isDark(palette());
    const int w = width();
    const int h = height();
    // The plain fill is always painted; a checked cell paints the accent over it.
    painter.fillRect(rect(), dark ? QColor(39, 39, 40) : QColor(218, 222, 227));
    const bool selected = isChecked();
    if (selected)
        painter.fillRect(rect(), Appearance::accent(palette()));

    const QColor iconColour = selected ? QColor(Qt::white)
                              : dark   ? QColor(160, 160, 163)
                                       : QColor(Qt::black);
    // The template is scaled to device pixels, so at a ratio of 2 a 60 by 60 image fills the 30 by
    // 30 rectangle and stays sharp.
    const qreal ratio = devicePixelRatioF();
    const QImage icon =
        TemplateImage::recoloured(m_icon.scaled(int(30 * ratio), int(30 * ratio),
                                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                  iconColour);
    // Centred across the cell, 5 pixels from the top, which is the 5 + 30 that CaptionBaseline
    // builds on.
    painter.drawImage(QRect((w - 30) / 2, 5, 30, 30), icon);

    // Faint lines along the top and bottom; every cell but the first adds its left edge, so
    // neighbours share one divider.
    painter.setPen(QColor(0, 0, 0, 51));
    painter.drawLine(0, 0, w, 0);
    painter.drawLine(0, h - 1, w, h - 1);
    if (!m_first)
        painter.drawLine(0, 0, 0, h - 1);

    const QColor textColour = selected ? QColor(Qt::white)
                              : dark   ? QColor(199, 199, 201)
                                       : QColor(Qt::black);
    painter.setPen(textColour);
    painter.setFont(font());
    // The caption is centred by its measured advance and sits on a baseline a fixed distance above
    // the bottom, so a taller cell keeps it low.
    const int textWidth = painter.fontMetrics().horizontalAdvance(text());
    painter.drawText(QPoint((w - textWidth) / 2, h - BaselineFromBottom), text());

    // The style's dotted focus rectangle all but vanishes on these fills: a solid frame instead.
    if (hasFocus()) {
        painter.setPen(QPen(focusFrameColour(selected, palette()), 2));
        painter.setBrush(Qt::NoBrush);
        // An inset of 3 with a 2-pixel pen keeps the whole frame inside the cell's fill.
        painter.drawRect(QRectF(rect()).adjusted(3, 3, -3, -3));
    }
}
