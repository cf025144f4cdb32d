// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"
#include "support/RecordingAlerts.h"
#include "support/Rig.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QStringList alertsStartingWith(const QString& start) {
    QStringList found;
    for (const QString& alert : RecordingAlerts::take()) {
        if (alert.startsWith(start))
            found.append(alert);
    }
    return found;
}

TEST(Startup, missingWatchedFolderIsReportedAndWatchingSwitchedOff) {
    TestFolders folders;
    const QString gone = QDir(folders.root()).filePath(QStringLiteral("deleted watch"));
    folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"),
                      "watchFolder:True\rwatchLocation:" + gone.toUtf8() + "\rWebService:False\r");
    RecordingAlerts::take();
    App app(folders.supportFolder());
    app.Event_Open();

    EXPECT_EQ(alertsStartingWith(QStringLiteral("Folder Watching")),
              QStringList{QStringLiteral("Folder Watching Disabled\n\nWatched folder: \"") + gone +
                          QStringLiteral("\" no longer exists.")});
    EXPECT_FALSE(app.prefs().boolean(QStringLiteral("watchFolder")));
    EXPECT_TRUE(app.prefs().text(QStringLiteral("watchLocation")).isEmpty());
    const QByteArray saved =
        readAll(QDir(folders.supportFolder()).filePath(QStringLiteral("skelPrfs.prf")));
    EXPECT_TRUE(saved.contains("\rwatchFolder:False\r") || saved.startsWith("watchFolder:False\r"))
        << saved.constData();
    EXPECT_FALSE(saved.contains(QByteArray(QByteArray("watchLocation:") + gone.toUtf8())))
        << saved.constData();
}

TEST(Startup, filesWaitingInTheWatchedFolderArePrintedDuringStartup) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::LabelQueue desk(QStringLiteral("AppStartup"),
                         QStringLiteral("Startup Desk %1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(desk.ok());
    const QByteArray label = "^XA^FO20,20^FDwaiting^FS^XZ";
    const QString waiting = folders.writeFile(QStringLiteral("watch/waiting.zpl"), label);
    folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"),
                      "askPrinter:False\rSelectedPrinter:" + desk.description().toUtf8() +
                          "\rwatchFolder:True\rwatchLocation:" +
                          QDir(folders.root()).filePath(QStringLiteral("watch")).toUtf8() +
                          "\rwatchDelMove:0\rshowNotifications:False\r");
    App app(folders.supportFolder());
    app.Event_Open();

    ASSERT_TRUE(desk.waitForJobs(1));
    EXPECT_EQ(desk.job(0), label);
    EXPECT_TRUE(app.prefs().boolean(QStringLiteral("watchFolder")));
    EXPECT_TRUE(alertsStartingWith(QStringLiteral("Folder Watching")).isEmpty());
    app.Watcher_Stop();
    Q_UNUSED(waiting);
}

} // namespace
