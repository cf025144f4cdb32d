// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"
#include "app/CrashReport.h"
#include "app/LaunchRequests.h"
#include "app/SingleInstance.h"
#include "app/WindowSeam.h"
#include "platform/Alerts.h"
#include "ui/MessageBoxAlerts.h"
#include "ui/SelectPrinterDialog.h"
#include "ui/SettingsWindow.h"
#include "ui/SkelvaneApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <memory>

namespace {

// A later launch: hand the arguments to the running instance and end, without opening the
// display.
int handOver(SingleInstance& instance, int argc, char** argv) {
    QCoreApplication core(argc, argv);
    instance.sendToPrimary(QDir::currentPath(), QCoreApplication::arguments().mid(1),
                           [](bool delivered) { QCoreApplication::exit(delivered ? 0 : 1); });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    CrashReport::installTerminateHandler();

    SingleInstance instance;
    if (instance.claim() == SingleInstance::Role::Secondary)
        return handOver(instance, argc, argv);

    SkelvaneApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Skelvane"));
    QApplication::setApplicationVersion(QString::fromLatin1(App::Version));
    QApplication::setDesktopFileName(QStringLiteral("skelvane"));
    QApplication::setQuitOnLastWindowClosed(false);

    MessageBoxAlerts alerts;
    Alerts::setSink(&alerts);
    SettingsWindow settingsWindow;
    Windows::setSeam(&settingsWindow);
    SelectPrinterDialog::Runner printerDialog;
    Printers::setSelectPrinterSeam(&printerDialog);

    App app;
    // Listen before the start-up work, so that launches meanwhile queue up instead of failing.
    instance.listen();
    // Requests that arrive while start-up runs wait for it: links need the printer table.
    auto started = std::make_shared<bool>(false);
    auto waiting = std::make_shared<QList<LaunchRequests::Request>>();
    QObject::connect(
        &instance, &SingleInstance::requestReceived, &app,
        [&app, started, waiting](const QString& workingFolder, const QStringList& arguments) {
            const auto requests = LaunchRequests::fromArguments(workingFolder, arguments, true);
            if (*started)
                LaunchRequests::handle(app, requests);
            else
                waiting->append(requests);
        });
    const QList<LaunchRequests::Request> own =
        LaunchRequests::fromArguments(QDir::currentPath(), QApplication::arguments().mid(1), false);
    // From the event loop, so that the last resort covers start-up too.
    QTimer::singleShot(0, &app, [&app, own, started, waiting] {
        app.Event_Open();
        *started = true;
        LaunchRequests::handle(app, own + *waiting);
        waiting->clear();
    });
    const int status = QApplication::exec();
    // The server's sockets go before the application object that they need.
    instance.close();
    return status;
}
