// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QWidget;

// Building blocks shared by the settings panes.
namespace PaneLayout {

// A grid with the panes' margins: right-aligned labels in column 0, controls in column 1.
QGridLayout* grid(QWidget* pane);
// A right-aligned label that names `buddy` for keyboard and screen-reader users.
QLabel* label(const QString& text, QWidget* buddy, QWidget* parent);
QFrame* separator(QWidget* parent);

} // namespace PaneLayout
