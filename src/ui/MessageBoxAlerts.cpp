// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MessageBoxAlerts.h"

#include <QMessageBox>

void MessageBoxAlerts::showAlert(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Skelvane"), text, QMessageBox::Ok);
    box.exec();
}
