// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MessageBoxAlerts.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace {
// Without a screen nobody could dismiss the box, and a modal box would stall the event thread for
// good; the alert has already been written to standard error.
bool isHeadless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}
} // namespace

void MessageBoxAlerts::present(const QString& text) {
    if (isHeadless())
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Skelvane"), text, QMessageBox::Ok);
    box.exec();
}
