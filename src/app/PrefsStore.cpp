// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PrefsStore.h"

#include "app/App.h"
#include "app/SettingsFile.h"
#include "app/WindowSeam.h"
#include "platform/Alerts.h"
#include "platform/TextRules.h"
#include "printers/PaperSizes.h"
#include "printing/BatchState.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace MainModule {
namespace {
QString settingsPath(const App& app) {
    return QDir(app.supportLoc).filePath(QString::fromLatin1(SettingsFile::FileName));
}

void restoreSelectedSize(const Prefs& prefs) {
    const auto sizes = Printers::GetPaperSizes(prefs.text(QStringLiteral("SelectedPrinter")));
    if (!sizes)
        return;
    const QString wanted = prefs.text(QStringLiteral("SelectedSize"));
    for (const PaperSizeRef& size : *sizes) {
        if (TextRules::equalsNoCase(size->InternalName, wanted)) {
            Printing::state().selectedSize = size;
            return;
        }
    }
}
} // namespace

void LoadPrefs() {
    App* app = App::instance();
    if (!app)
        return;
    app->setPrefs(SettingsFile::defaults());

    QFile file(settingsPath(*app));
    if (app->supportLoc.isEmpty() || !file.exists()) {
        Windows::showSettingsWindow();
        SavePrefs();
        return;
    }
    app->firstLoad = false;
    if (!file.open(QIODevice::ReadOnly)) {
        Alerts::show(QStringLiteral("Could not read the settings file %1: %2")
                         .arg(file.fileName(), file.errorString()));
        return;
    }
    SettingsFile::readInto(app->prefs(), file.readAll());
    restoreSelectedSize(app->prefs());
}

bool SavePrefs() {
    App* app = App::instance();
    if (!app || app->supportLoc.isEmpty())
        return false;
    QSaveFile file(settingsPath(*app));
    const QByteArray content = SettingsFile::serialize(app->prefs());
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        Alerts::show(QStringLiteral("Could not save the settings file %1: %2")
                         .arg(file.fileName(), file.errorString()));
        return false;
    }
    return true;
}

} // namespace MainModule
