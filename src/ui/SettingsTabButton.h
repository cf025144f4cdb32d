// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QToolButton>

// One cell of the settings window's tab strip: a checkable tool button, so keyboards and screen
// readers find it by its caption, painted as a cell with a template icon above the caption. The
// selected cell is filled with the accent colour and carries a white icon and caption.
class SettingsTabButton final : public QToolButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsTabButton)
public:
    // The least size of a cell; a larger font makes it larger.
    static constexpr int CellWidth = 118;
    static constexpr int CellHeight = 60;

    // `first`: the leftmost cell, which has no line on its left edge.
    SettingsTabButton(const QString& caption, const QImage& icon, bool first,
                      QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The keyboard focus frame's colour: it stands out from the cell's fill in either appearance.
    static QColor focusFrameColour(bool selected, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Below the icon (5 + 30) and a gap; the caption's baseline sits this far above the bottom.
    static constexpr int CaptionBaseline = 38;
    static constexpr int BaselineFromBottom = 10;

    QImage m_icon; // the template, black on transparency
    bool m_first;
};
