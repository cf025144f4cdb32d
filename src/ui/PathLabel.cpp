// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PathLabel.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

PathLabel::PathLabel(const QString& fullText, QWidget* parent) : QLabel(parent) {
    // The window's width is fixed: the label takes what it is given, never more.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::TabFocus);
    setFullText(fullText);
}

void PathLabel::setFullText(const QString& fullText) {
    m_fullText = fullText;
    setToolTip(fullText);
    setAccessibleName(fullText);
    elide();
}

void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void PathLabel::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    elide();
}

void PathLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void PathLabel::elide() {
    // Until it is shown the label has no width of its own yet: it holds the whole text, and is
    // resized (and elided) as it is shown.
    const int room = contentsRect().width() - 2 * margin() - 2 * std::max(0, indent());
    const QString shown = isVisible() && room > 0
                              ? fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, room)
                              : m_fullText;
    if (shown != text())
        setText(shown);
}
