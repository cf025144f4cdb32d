// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's entry events: opened and dropped documents, links, reopen, the status menu.
#include "app/App.h"

#include "app/LinkParser.h"
#include "app/WindowSeam.h"
#include "intake/Dispatch.h"
#include "platform/Alerts.h"
#include "printing/PrintJob.h"

#include <QCoreApplication>

void App::Event_OpenDocument(const FileItem& item) {
    if (!item.isNull() && item.exists())
        FileHandling::handleFiles(item, PrintFrom::Dropped);
}

void App::Event_DropObject(const QList<FileItem>& items) {
    for (const FileItem& item : items) {
        if (!item.isNull() && item.exists() && item.isReadable())
            FileHandling::handleFiles(item, PrintFrom::Dropped);
    }
}

void App::StatusItemHandler(const QString& title) {
    if (title == QLatin1String("Preferences"))
        Windows::showSettingsWindow();
    else if (title == QLatin1String("Quit"))
        QCoreApplication::exit(0);
}

bool App::HandleDesktopRequest(const QString& eventClass, const QString& eventID,
                               const QString& link) {
    if (eventClass == QLatin1String("GURL")) {
        if (!prefs().boolean(QStringLiteral("URLScheme")))
            Alerts::show(QStringLiteral("URL Scheme Not Enabled\n\nPlease enable the URL Scheme in "
                                        "the Skelvane Connection settings"));
        else
            Printing::AddJob(UrlScheme::parseLink(link));
    }
    if (eventID == QLatin1String("rapp"))
        Windows::showSettingsWindow();
    return false;
}
