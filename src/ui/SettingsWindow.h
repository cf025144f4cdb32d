// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WindowSeam.h"

#include <QPointer>
#include <QWidget>

class StatusItem;

// The settings window: made hidden at start-up and afterwards only shown and hidden. Files
// dropped on it are printed.
class SettingsWindow final : public QWidget, public WindowSeam {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsWindow)
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    void showSettingsWindow() override;
    void makeStatusItem() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPointer<StatusItem> m_statusItem;
};
