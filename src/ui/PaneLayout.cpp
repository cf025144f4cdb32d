// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PaneLayout.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

namespace PaneLayout {

QGridLayout* grid(QWidget* pane) {
    auto* layout = new QGridLayout(pane);
    layout->setContentsMargins(20, 12, 20, 8);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(6);
    layout->setColumnStretch(1, 1);
    return layout;
}

QLabel* label(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (buddy) {
        label->setBuddy(buddy);
        QString name = text;
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        buddy->setAccessibleName(name);
    }
    return label;
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace PaneLayout
