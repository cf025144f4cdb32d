// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"

#include "app/PrefsStore.h"
#include "app/WindowSeam.h"
#include "platform/Alerts.h"
#include "printers/PrinterDiscovery.h"
#include "web/HTTPServer.h"
#include "web/PrintAPI.h"

#include <QDir>
#include <QStandardPaths>

namespace {
App* g_app = nullptr;
}

App::App(QString supportFolder, QObject* parent)
    : QObject(parent), supportLoc(std::move(supportFolder)) {
    g_app = this;
}

App::~App() {
    if (g_app == this)
        g_app = nullptr;
}

App* App::instance() {
    return g_app;
}

Prefs& App::prefs() {
    if (!m_prefs)
        MainModule::LoadPrefs();
    return *m_prefs;
}

QString App::defaultSupportFolder() {
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("Quillmere"));
    QDir().mkpath(folder);
    return folder;
}

void App::Event_Open() {
    if (supportLoc.isEmpty())
        supportLoc = defaultSupportFolder();
    else
        QDir().mkpath(supportLoc);
    Printers::LoadPrinters();
    MainModule::LoadPrefs();
    // App Nap and the Dock have no counterpart here: timers are not throttled, and the window
    // list shows the settings window whenever it is open.
    StartWatchingAtLaunch();
    if (prefs().boolean(QStringLiteral("WebService")))
        Server_Start();
    if (prefs().integer(QStringLiteral("DisplayStyle")) > 0)
        Windows::makeStatusItem();
}

void App::Server_Start() {
    if (!mServer)
        mServer = new HTTPServer(
            std::make_unique<PrintAPI>([this]() -> const Prefs& { return prefs(); }), this);
    const qint64 port = prefs().integer(QStringLiteral("WebService_Port"));
    if (port < 0 || port > 65535) {
        Alerts::show(QStringLiteral("Server Error: ") +
                     QString::number(int(QAbstractSocket::SocketAddressNotAvailableError)));
        return;
    }
    mServer->setPort(quint16(port));
    mServer->listen();
}

void App::Server_Stop() {
    if (mServer)
        mServer->close();
}

void App::Server_Restart() {
    Server_Stop();
    Server_Start();
}
