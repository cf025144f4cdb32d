// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"
#include "app/WindowSeam.h"
#include "platform/Alerts.h"
#include "ui/MessageBoxAlerts.h"
#include "ui/SelectPrinterDialog.h"
#include "ui/SettingsWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Skelvane"));
    QApplication::setApplicationVersion(QString::fromLatin1(App::Version));
    QApplication::setQuitOnLastWindowClosed(false);

    MessageBoxAlerts alerts;
    Alerts::setSink(&alerts);
    SettingsWindow settingsWindow;
    Windows::setSeam(&settingsWindow);
    SelectPrinterDialog::Runner printerDialog;
    Printers::setSelectPrinterSeam(&printerDialog);

    App app;
    app.Event_Open();
    return QApplication::exec();
}
