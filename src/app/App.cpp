// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"

#include "app/PrefsStore.h"
#include "printers/PrinterDiscovery.h"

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

App* App::instance() { return g_app; }

Prefs& App::prefs() {
    if (!m_prefs)
        MainModule::LoadPrefs();
    return *m_prefs;
}

QString App::defaultSupportFolder() {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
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
}
