// SPDX-License-Identifier: GPL-3.0-or-later
// When a file in the watched folder may be printed: links, writers, young and changing files.
#include "intake/WatchedFileCheck.h"
#include "platform/WriteTracker.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/RecordingAlerts.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

class WatchedFiles : public ::testing::Test {
protected:
    WatchedFiles() {
        QDir().mkpath(folder());
        tracker.watch(folder());
    }
    QString folder() const { return QDir(folders.root()).filePath(QStringLiteral("watched")); }
    // A file last changed a minute before the clock's time.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folders.writeFile(QStringLiteral("watched/") + name, bytes);
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(clock.now().addSecs(-60), QFileDevice::FileModificationTime);
        return path;
    }
    static void touch(const QString& path, const QDateTime& time) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(time, QFileDevice::FileModificationTime);
    }
    bool look(const QString& path) {
        // Events are read from the event loop, as in the program.
        spinFor(50);
        check.beginLook(folder());
        const bool ready = check.isReady(path);
        check.endLook();
        return ready;
    }

    TestFolders folders;
    RecordingAlerts alerts;
    ManualClock clock{QDateTime::currentDateTime()};
    WriteTracker tracker;
    WatchedFileCheck check{tracker, alerts, clock};
};

TEST_F(WatchedFiles, linkOutOfTheFolderIsNeverReadyAndToldOnce) {
    const QString outside = folders.writeFile(QStringLiteral("secret.zpl"), "^XA^FDsecret^FS^XZ");
    const QString link = QDir(folder()).filePath(QStringLiteral("pw.zpl"));
    ASSERT_TRUE(QFile::link(outside, link));
    EXPECT_FALSE(look(link));
    EXPECT_FALSE(look(link));
    const QStringList told = alerts.take();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], QStringLiteral("The link \"pw.zpl\" in the watched folder points outside it "
                                      "and is not printed."));
    // Gone and back: told again.
    QFile::remove(link);
    look(QDir(folder()).filePath(QStringLiteral("other.zpl")));
    ASSERT_TRUE(QFile::link(outside, link));
    EXPECT_FALSE(look(link));
    EXPECT_EQ(alerts.take().size(), 1);
}

TEST_F(WatchedFiles, linkToAFileInsideTheFolderIsReady) {
    const QString target = write(QStringLiteral("sub/label.zpl"), "^XA^XZ");
    const QString link = QDir(folder()).filePath(QStringLiteral("link.zpl"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(look(link));
    EXPECT_TRUE(alerts.take().isEmpty());
}

TEST_F(WatchedFiles, fileOpenForWritingWaitsUntilItIsClosed) {
    const QString path = QDir(folder()).filePath(QStringLiteral("slow.zpl"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "^XA", 3), 3);
    // Old enough and unchanged between looks, yet still open: a writer pausing between parts.
    clock.advanceMs(60000);
    EXPECT_FALSE(look(path));
    EXPECT_FALSE(look(path));
    ASSERT_EQ(::write(fd, "^XZ", 3), 3);
    ::close(fd);
    clock.advanceMs(60000);
    EXPECT_FALSE(look(path)); // changed since the look before
    EXPECT_TRUE(look(path));
}

TEST_F(WatchedFiles, youngOrChangingFileWaitsForAStableLook) {
    const QString path = write(QStringLiteral("label.zpl"), "^XA^XZ");
    touch(path, clock.now().addMSecs(-500));
    EXPECT_FALSE(look(path));
    clock.advanceMs(2000);
    EXPECT_TRUE(look(path));
    // Changed since the previous look (a writer inotify cannot see, as on a network share).
    touch(path, clock.now().addSecs(-30));
    EXPECT_FALSE(look(path));
    EXPECT_TRUE(look(path));
}

TEST_F(WatchedFiles, heldFileWaitsUntilItChanges) {
    const QString path = write(QStringLiteral("label.zpl"), "^XA^XZ");
    check.beginLook(folder());
    ASSERT_TRUE(check.isReady(path));
    check.hold(path);
    check.endLook();
    EXPECT_FALSE(look(path));
    write(QStringLiteral("label.zpl"), "^XA^FDnew^FS^XZ");
    EXPECT_FALSE(look(path)); // changed since the previous look
    EXPECT_TRUE(look(path));
}

TEST_F(WatchedFiles, nameThatIsNotUtf8IsToldOnce) {
    const QByteArray name = QFile::encodeName(folder()) + "/bad\xff\xfe.zpl";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Qt's listings leave such a name out altogether.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
    const QString other = write(QStringLiteral("other.zpl"), "^XA^XZ");
    EXPECT_TRUE(look(other));
    EXPECT_TRUE(look(other));
    const QStringList told = alerts.take();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0],
              QStringLiteral("The file \"bad\uFFFD\uFFFD.zpl\" in the watched folder is not "
                             "printed: its name is not valid UTF-8. Please rename it."));
}

// What lets an idle watcher skip a look: the tracker tells of changes once, and the last look
// tells whether a file there may still become ready on its own.
TEST_F(WatchedFiles, idleFolderNeedsNoLookUntilSomethingChanges) {
    spinFor(50);
    EXPECT_TRUE(tracker.takeChanged()); // the first look is always due
    EXPECT_FALSE(tracker.takeChanged());
    const QString path = write(QStringLiteral("label.zpl"), "^XA^XZ");
    spinFor(50);
    EXPECT_TRUE(tracker.takeChanged());
    EXPECT_FALSE(tracker.takeChanged());

    // Younger than a second: it waits, and the next look is due without any change.
    touch(path, clock.now());
    spinFor(50);
    EXPECT_FALSE(look(path));
    EXPECT_TRUE(check.hasWaiting());
    // Held after printing: only a change brings it back.
    touch(path, clock.now().addSecs(-60));
    EXPECT_FALSE(look(path)); // changed since the last look
    EXPECT_TRUE(look(path));
    check.hold(path);
    EXPECT_FALSE(look(path));
    EXPECT_FALSE(check.hasWaiting());

    // A folder it cannot follow is always looked at.
    WriteTracker gone;
    EXPECT_FALSE(gone.watch(folders.root() + QStringLiteral("/missing")));
    EXPECT_TRUE(gone.takeChanged());
    EXPECT_TRUE(gone.takeChanged());
}

} // namespace
