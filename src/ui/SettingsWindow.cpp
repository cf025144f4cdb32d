// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SettingsWindow.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Skelvane"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Skelvane sends label files to your label printers."), this));
}

void SettingsWindow::showSettingsWindow() {
    show();
    raise();
    activateWindow();
}
