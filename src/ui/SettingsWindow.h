// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileItem.h"

#include <QList>

#include <QWidget>

// The settings window: made hidden at start-up and afterwards only shown and hidden. Files
// dropped on it are printed.
class SettingsWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsWindow)
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    // Shows the window, makes the application active and orders the window in front.
    void showAndRaise();

Q_SIGNALS:
    // Local files dropped on the window, in the drag's order.
    void filesDropped(const QList<FileItem>& files);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
