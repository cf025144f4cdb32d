// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WindowSeam.h"

#include <QWidget>

// The settings window: made hidden at start-up and afterwards only shown and hidden.
class SettingsWindow final : public QWidget, public WindowSeam {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsWindow)
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    void showSettingsWindow() override;
};
