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
    static constexpr int CellWidth = 118;
    static constexpr int CellHeight = 60;

    // `first`: the leftmost cell, which has no line on its left edge.
    SettingsTabButton(const QString& caption, const QImage& icon, bool first,
                      QWidget* parent = nullptr);

    QSize sizeHint() const override { return {CellWidth, CellHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_icon; // the template, black on transparency
    bool m_first;
};
