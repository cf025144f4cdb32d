// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the web service as the app would, headless: printers and settings from the current
// XDG_DATA_HOME and CUPS server, then listening on the "WebService_Port" setting until killed.
#include "app/Application.h"
#include "platform/Alerts.h"
#include "platform/DBusNotifier.h"
#include "platform/ProcessShellRunner.h"
#include "web/HttpServer.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    Alerts alerts;
    DBusNotifier notifier;
    ProcessShellRunner shell(alerts);
    Application app(QString(), alerts, notifier, shell);
    app.start();
    app.startWebService();
    if (!app.webServer() || !app.webServer()->isListening())
        return 1;
    std::printf("%u\n", unsigned(app.webServer()->serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
