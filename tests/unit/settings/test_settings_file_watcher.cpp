// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsCommand.h"
#include "settings/SettingsFileWatcher.h"
#include "settings/SettingsStore.h"
#include "support/EventLoop.h"
#include "support/RecordingAlerts.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QSaveFile>

#include <gtest/gtest.h>

namespace {

// A running program's store and watcher on the test's own support folder.
struct WatchedFolder {
    WatchedFolder() {
        QDir().mkpath(folders.supportFolder());
        folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"),
                          "askPrinter:False\rWebService:False\rWebService_Port:6632\r");
        store.load();
        watcher.start();
    }
    QString path() const { return store.filePath(); }

    TestFolders folders;
    RecordingAlerts alerts;
    SettingsStore store{folders.supportFolder(), alerts};
    SettingsFileWatcher watcher{store};
};

bool replaceAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Each save by rename puts another file under the path: the watch follows it every time, for the
// command line's saves and for an editor's alike.
TEST(SettingsFileWatcher, followsEveryReplacementOfTheFile) {
    WatchedFolder w;
    for (int port = 7001; port <= 7003; ++port) {
        const QByteArray edit =
            "askPrinter:False\rWebService:True\rWebService_Port:" + QByteArray::number(port) + '\r';
        ASSERT_TRUE(replaceAtomically(w.path(), edit));
        EXPECT_TRUE(spinUntil([&] { return w.store.webServicePort() == port; }, 20000))
            << "replacement " << port;
    }
    QByteArray out;
    RecordingAlerts commandAlerts;
    ASSERT_EQ(
        SettingsCommand(w.folders.supportFolder(), commandAlerts)
            .run({QStringLiteral("set"), QStringLiteral("WebService_Port"), QStringLiteral("7010")},
                 out),
        0);
    EXPECT_TRUE(spinUntil([&] { return w.store.webServicePort() == 7010; }, 20000));
    EXPECT_TRUE(w.store.webService());
    EXPECT_TRUE(w.alerts.take().isEmpty());
}

// An edit that cannot be read is told once, however often the same file is read again; the next
// edit that cannot be read either is told again, even for the same line.
TEST(SettingsFileWatcher, eachUnreadableEditIsToldOnce) {
    WatchedFolder w;
    ASSERT_TRUE(replaceAtomically(w.path(), "askPrinter:True\nWebService:True\r"));
    ASSERT_TRUE(spinUntil([&] { return w.alerts.count() == 1; }, 20000));
    EXPECT_FALSE(w.store.reload());
    EXPECT_FALSE(w.store.reload());
    QStringList alerts = w.alerts.take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("line 1 ends with a line feed")))
        << qPrintable(alerts[0]);

    ASSERT_TRUE(replaceAtomically(w.path(), "askPrinter:False\nWebService:True\r"));
    ASSERT_TRUE(spinUntil([&] { return w.alerts.count() == 1; }, 20000));
    EXPECT_FALSE(w.store.reload());
    alerts = w.alerts.take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("line 1 ends with a line feed")))
        << qPrintable(alerts[0]);
    EXPECT_FALSE(w.store.webService());
}

// A file caught half-written is left for the next change; one that stays so is an edit that cannot
// be read (here, a last line without its carriage return), and the user is told which line, once.
TEST(SettingsFileWatcher, editThatStaysNotWholeIsToldOnce) {
    WatchedFolder w;
    ASSERT_TRUE(replaceAtomically(w.path(), "askPrinter:False\rWebService:True"));
    ASSERT_TRUE(spinUntil([&] { return w.alerts.count() == 1; }, 30000));
    w.store.tellIfNotWhole();
    EXPECT_FALSE(w.store.reload());
    const QStringList alerts = w.alerts.take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], QStringLiteral("Could not read the settings file ") + w.path() +
                             QStringLiteral(": line 2 does not end with a carriage return. Every "
                                            "line of the settings file is a key, a colon and a "
                                            "value, ended by a carriage return (\\r).\n\nThe "
                                            "current settings stay as they are."));
    EXPECT_FALSE(w.store.webService());

    ASSERT_TRUE(replaceAtomically(w.path(), "askPrinter:False\rWebService:True\r"));
    EXPECT_TRUE(spinUntil([&] { return w.store.webService(); }, 20000));
    w.store.tellIfNotWhole();
    EXPECT_TRUE(w.alerts.take().isEmpty());
}

} // namespace
