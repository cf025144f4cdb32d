// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the web service as the app would, headless: printers and settings from the current
// XDG_DATA_HOME and CUPS server, then listening on the "WebService_Port" setting until killed.
#include "app/App.h"
#include "web/HTTPServer.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    App app;
    app.Event_Open();
    app.Server_Start();
    if (!app.mServer || !app.mServer->isListening())
        return 1;
    std::printf("%u\n", unsigned(app.mServer->serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
