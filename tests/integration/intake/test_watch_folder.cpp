// SPDX-License-Identifier: GPL-3.0-or-later
// The watched folder end to end: the folder watcher's timer, the dispatch, the private CUPS server
// and a raw printer on loopback. Checks that nothing more happens tick the watcher themselves and
// wait for CUPS to settle instead of sleeping through periods: a look that would print a file
// twice, print one still being written or alert again does so within those ticks.
#include "IntakeFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

struct WatchRig : IntakeRig {
    WatchRig(const QString& name, int periodSeconds) : IntakeRig(name) {
        watched = path(QStringLiteral("watched"));
        QDir().mkpath(watched);
        app.set(QStringLiteral("watchCheckFrequency"), periodSeconds);
        app.set(QStringLiteral("watchLocation"), watched);
        app.set(QStringLiteral("watchFolder"), true);
        // Switching watching on starts the watcher; each test starts it itself once its files and
        // settings are in place, so that no tick comes before.
        watcher().stop();
    }
    ~WatchRig() { watcher().stop(); }

    FolderWatcher& watcher() { return application().folderWatcher(); }

    // One tick, as the timer gives it, once the change events that came before it are read;
    // returns when the look it may start is over.
    bool tickAndWait() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        watcher().tick();
        return spinUntil([this] { return !app.queue().isBusy(); }, 60000);
    }

    // The ticks of a few periods with nothing new in the folder, then CUPS settled: what has not
    // printed by then never will.
    bool settle() {
        for (int tick = 0; tick < 3; ++tick) {
            if (!tickAndWait())
                return false;
        }
        return queue.waitUntilSettled();
    }

    QString watched;
};

TEST(WatchFolder, printsFilesOfFolderAndSubfoldersThenDeletesThem) {
    SKELVANE_REQUIRE_CUPS();
    WatchRig rig(QStringLiteral("Watch Delete"), 2);
    ASSERT_TRUE(rig.queue.ok());
    const QByteArray top = zpl("top") + QByteArray("\r\n\x00\xff", 4);
    const QString a = writeOldFile(rig.watched + QStringLiteral("/a label.zpl"), top);
    const QString b =
        writeOldFile(rig.watched + QStringLiteral("/deeper/it's $b.ZPL"), zpl("deeper"));
    rig.watcher().start();
    ASSERT_TRUE(rig.queue.waitForJobs(2, 30000));
    QSet<QByteArray> jobs{rig.queue.job(0), rig.queue.job(1)};
    EXPECT_EQ(jobs, (QSet<QByteArray>{top, zpl("deeper")}));
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(a) && !QFile::exists(b); }, 30000));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.queue.jobCount(), 2);
    EXPECT_TRUE(rig.app.alerts().take().isEmpty());
}

// While nothing happens in the folder, ticks look at nothing; the first tick after a file
// arrives looks (so the period stays the bound on how late a file is seen), and a file still
// settling is looked at again until it is printed.
TEST(WatchFolder, idleTicksLookAtNothingYetArrivalsAreSeenAtTheNextTick) {
    SKELVANE_REQUIRE_CUPS();
    // The timer's own ticks are tested with the first look; later ones come from the test.
    WatchRig rig(QStringLiteral("Watch Idle"), 1);
    ASSERT_TRUE(rig.queue.ok());
    int looks = 0;
    QObject::connect(&rig.watcher(), &FolderWatcher::dispatched, [&looks] { ++looks; });
    rig.watcher().start();
    ASSERT_TRUE(spinUntil([&] { return looks == 1; }, 30000));
    rig.app.set(QStringLiteral("watchCheckFrequency"), 24 * 60 * 60);
    ASSERT_TRUE(spinUntil([&] { return !rig.app.queue().isBusy(); }, 30000));
    for (int tick = 0; tick < 3; ++tick)
        ASSERT_TRUE(rig.tickAndWait());
    EXPECT_EQ(looks, 1);

    const QString staged = writeOldFile(rig.path(QStringLiteral("staged.zpl")), zpl("arrived"));
    ASSERT_TRUE(QFile::rename(staged, rig.watched + QStringLiteral("/arrived.zpl")));
    ASSERT_TRUE(rig.tickAndWait());
    EXPECT_EQ(looks, 2);
    ASSERT_TRUE(rig.queue.waitForJobs(1, 30000));

    // Just written: too young at the first look, printed at a later one without another change.
    QFile fresh(rig.watched + QStringLiteral("/fresh.zpl"));
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.write(zpl("fresh"));
    fresh.close();
    // Nothing changes in the folder from now on: only the file's age lets it out, at a later look.
    ASSERT_TRUE(spinUntil(
        [&] {
            rig.tickAndWait();
            return rig.queue.jobCount() == 2;
        },
        30000));
    EXPECT_EQ(rig.queue.job(1), zpl("fresh"));
    ASSERT_TRUE(spinUntil([&] { return QDir(rig.watched).isEmpty(); }, 30000));
    ASSERT_TRUE(rig.tickAndWait()); // the look after the files left
    const int settled = looks;
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(looks, settled);
    EXPECT_EQ(rig.queue.jobCount(), 2);
    EXPECT_TRUE(rig.app.alerts().take().isEmpty());
}

TEST(WatchFolder, movesPrintedFilesWithTimeStampOnNameCollision) {
    SKELVANE_REQUIRE_CUPS();
    WatchRig rig(QStringLiteral("Watch Move"), 1);
    ASSERT_TRUE(rig.queue.ok());
    const QString done = rig.path(QStringLiteral("done"));
    writeOldFile(done + QStringLiteral("/label.zpl"), "earlier");
    rig.app.set(QStringLiteral("watchDelMove"), 1);
    rig.app.set(QStringLiteral("watchMoveLocation"), done);
    const QString label = writeOldFile(rig.watched + QStringLiteral("/label.zpl"), zpl("moved"));
    const QString other = writeOldFile(rig.watched + QStringLiteral("/other.zpl"), zpl("other"));
    rig.watcher().start();
    ASSERT_TRUE(rig.queue.waitForJobs(2, 30000));
    ASSERT_TRUE(spinUntil([&] { return !QFile::exists(label) && !QFile::exists(other); }, 30000));
    EXPECT_EQ(readAll(done + QStringLiteral("/label.zpl")), QByteArray("earlier"));
    EXPECT_EQ(readAll(done + QStringLiteral("/other.zpl")), zpl("other"));
    const QStringList stamped = QDir(done).entryList({QStringLiteral("label.zpl *")}, QDir::Files);
    ASSERT_EQ(stamped.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^label\.zpl \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d$)"))
            .match(stamped[0])
            .hasMatch())
        << stamped[0].toStdString();
    EXPECT_EQ(readAll(done + QLatin1Char('/') + stamped[0]), zpl("moved"));
}

// A slow writer: the watcher looks between its pieces and prints nothing until the file is whole.
TEST(WatchFolder, fileWrittenSlowlyIsPrintedOnceWhole) {
    SKELVANE_REQUIRE_CUPS();
    WatchRig rig(QStringLiteral("Watch Slow"), 1);
    ASSERT_TRUE(rig.queue.ok());
    rig.watcher().start();
    QFile file(rig.watched + QStringLiteral("/slow.zpl"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray whole;
    for (int piece = 0; piece < 10; ++piece) {
        const QByteArray bytes = zpl("piece " + QByteArray::number(piece));
        file.write(bytes);
        file.flush();
        whole += bytes;
        ASSERT_TRUE(rig.tickAndWait());
    }
    file.close();
    ASSERT_TRUE(rig.queue.waitForJobs(1, 30000));
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.queue.jobCount(), 1);
    EXPECT_EQ(rig.queue.job(0), whole);
    EXPECT_FALSE(QFile::exists(file.fileName()));
}

// A writer that keeps its file open and pauses longer than the period between parts, as a
// program writing a label over a slow connection does: nothing is printed until it closes. Each
// part is dated back, so that only the open file keeps it from an old, unchanged file's fate.
TEST(WatchFolder, fileKeptOpenByItsWriterIsPrintedWholeOnceClosed) {
    SKELVANE_REQUIRE_CUPS();
    WatchRig rig(QStringLiteral("Watch Open Writer"), 1);
    ASSERT_TRUE(rig.queue.ok());
    rig.watcher().start();
    QFile file(rig.watched + QStringLiteral("/open.zpl"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray whole;
    for (int part = 0; part < 4; ++part) {
        const QByteArray bytes = zpl("part " + QByteArray::number(part));
        file.write(bytes);
        file.flush();
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
        whole += bytes;
        ASSERT_TRUE(rig.settle());
        ASSERT_EQ(rig.queue.jobCount(), 0) << "printed while being written, after part " << part;
    }
    file.close();
    ASSERT_TRUE(rig.queue.waitForJobs(1, 30000));
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.queue.jobCount(), 1);
    EXPECT_EQ(rig.queue.job(0), whole);
    EXPECT_FALSE(QFile::exists(file.fileName()));
}

// A watched folder is often a shared drop folder: a link in it must not print a file from
// anywhere, and the link itself stays.
TEST(WatchFolder, linkToAFileOutsideIsNeverPrintedAndToldOnce) {
    SKELVANE_REQUIRE_CUPS();
    WatchRig rig(QStringLiteral("Watch Link"), 1);
    ASSERT_TRUE(rig.queue.ok());
    const QString link = rig.watched + QStringLiteral("/pw.zpl");
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), link));
    writeOldFile(rig.watched + QStringLiteral("/label.zpl"), zpl("label"));
    rig.watcher().start();
    ASSERT_TRUE(rig.queue.waitForJobs(1, 30000));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.queue.jobCount(), 1);
    EXPECT_EQ(rig.queue.job(0), zpl("label"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(
        rig.app.alerts().take(),
        QStringList{QStringLiteral(
            "The link \"pw.zpl\" in the watched folder points outside it and is not printed.")});
}

TEST(WatchFolder, ticksThatFallDueDuringADispatchPrintNothingTwice) {
    SKELVANE_REQUIRE_CUPS();
    WatchRig rig(QStringLiteral("Watch Many"), 1);
    ASSERT_TRUE(rig.queue.ok());
    QSet<QByteArray> expected;
    for (int i = 0; i < 50; ++i) {
        const QByteArray bytes = zpl("file " + QByteArray::number(i));
        expected.insert(bytes);
        writeOldFile(rig.watched + QStringLiteral("/f%1.zpl").arg(i), bytes);
    }
    rig.watcher().start();
    ASSERT_TRUE(rig.queue.waitForJobs(50, 120000));
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.queue.jobCount(), 50);
    QSet<QByteArray> received;
    for (int i = 0; i < 50; ++i)
        received.insert(rig.queue.job(i));
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(QDir(rig.watched).isEmpty());
}

TEST(WatchFolder, printerNotConnectedStopsWatching) {
    SKELVANE_REQUIRE_CUPS();
    int settingsShown = 0;
    WatchRig rig(QStringLiteral("Watch Gone"), 1);
    ASSERT_TRUE(rig.queue.ok());
    QObject::connect(&rig.application(), &Application::settingsWindowRequested,
                     [&] { ++settingsShown; });
    rig.app.set(QStringLiteral("SelectedPrinter"), QStringLiteral("No Such Printer"));
    // The printer is looked for once there is a file to print.
    const QString waiting =
        writeOldFile(rig.watched + QStringLiteral("/waiting.zpl"), zpl("waiting"));
    rig.watcher().start();
    ASSERT_TRUE(spinUntil([&] { return !rig.watcher().isActive(); }, 30000));
    EXPECT_TRUE(QFile::exists(waiting));
    EXPECT_EQ(rig.app.alerts().take(), QStringList{QStringLiteral("Printer Not Connected")});
    EXPECT_EQ(settingsShown, 1);
    const QString label = writeOldFile(rig.watched + QStringLiteral("/late.zpl"), zpl("late"));
    // A stopped watcher has no timer to tick: once the events due are run, nothing is pending.
    ASSERT_TRUE(spinUntil([&] { return !rig.app.queue().isBusy(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.watcher().isActive());
    EXPECT_FALSE(rig.app.queue().isBusy());
    ASSERT_TRUE(rig.queue.waitUntilSettled());
    EXPECT_EQ(rig.queue.jobCount(), 0);
    EXPECT_TRUE(QFile::exists(label));
    EXPECT_TRUE(rig.app.settings().watchFolder());
}

struct MoveFailureCase {
    const char* name;
    bool moveTargetIsAFile; // else every collision name of the next seconds is taken
};

void PrintTo(const MoveFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchFolderMoveFailure : public ::testing::TestWithParam<MoveFailureCase> {};

TEST_P(WatchFolderMoveFailure, printedFileStaysAndUserIsToldOnce) {
    SKELVANE_REQUIRE_CUPS();
    WatchRig rig(QStringLiteral("Watch Keep"), 1);
    ASSERT_TRUE(rig.queue.ok());
    QString target = rig.path(QStringLiteral("done"));
    if (GetParam().moveTargetIsAFile) {
        target = rig.folders.writeFile(QStringLiteral("not-a-folder"), "x");
    } else {
        writeOldFile(target + QStringLiteral("/label.zpl"), "earlier");
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = -1; s < 15; ++s) {
            writeOldFile(target + QStringLiteral("/label.zpl ") +
                             now.addSecs(s).toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")),
                         "taken");
        }
    }
    rig.app.set(QStringLiteral("watchDelMove"), 1);
    rig.app.set(QStringLiteral("watchMoveLocation"), target);
    const QString label = writeOldFile(rig.watched + QStringLiteral("/label.zpl"), zpl("keep me"));
    rig.watcher().start();
    ASSERT_TRUE(rig.queue.waitForJobs(1, 30000));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.queue.jobCount(), 1);
    EXPECT_EQ(readAll(label), zpl("keep me"));
    const QStringList alerts = rig.app.alerts().take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("label.zpl"))) << alerts[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchFolderMoveFailure,
                         ::testing::Values(MoveFailureCase{"moveTargetIsAFile", true},
                                           MoveFailureCase{"collisionNamesTaken", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(WatchFolder, changedFileIsPrintedAgainAfterAFailedMove) {
    SKELVANE_REQUIRE_CUPS();
    WatchRig rig(QStringLiteral("Watch Again"), 1);
    ASSERT_TRUE(rig.queue.ok());
    rig.app.set(QStringLiteral("watchDelMove"), 1);
    rig.app.set(QStringLiteral("watchMoveLocation"), rig.path(QStringLiteral("missing")));
    const QString label = writeOldFile(rig.watched + QStringLiteral("/label.zpl"), zpl("one"));
    rig.watcher().start();
    ASSERT_TRUE(rig.queue.waitForJobs(1, 30000));
    ASSERT_TRUE(spinUntil([&] { return rig.app.alerts().count() == 1; }, 30000));
    writeOldFile(label, zpl("two"));
    ASSERT_TRUE(rig.queue.waitForJobs(2, 30000));
    ASSERT_TRUE(spinUntil([&] { return rig.app.alerts().count() == 2; }, 30000));
    EXPECT_EQ(rig.queue.job(1), zpl("two"));
    EXPECT_EQ(rig.app.alerts().take().size(), 2);
}

TEST(WatchFolder, fileThatCupsRefusesStaysAndIsNotCounted) {
    SKELVANE_REQUIRE_CUPS();
    WatchRig rig(QStringLiteral("Watch Refused"), 1);
    ASSERT_TRUE(rig.queue.ok());
    ASSERT_EQ(Rig::run(QStringLiteral("cupsreject ") + rig.queue.queue()), 0);
    const QString label = writeOldFile(rig.watched + QStringLiteral("/label.zpl"), zpl("refused"));
    rig.watcher().start();
    ASSERT_TRUE(spinUntil([&] { return rig.app.alerts().count() > 0; }, 30000));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.queue.jobCount(), 0);
    EXPECT_EQ(readAll(label), zpl("refused"));
    EXPECT_EQ(rig.app.batch().printedCount(), 0);
    const QStringList alerts = rig.app.alerts().take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Error: 1\r\r"))) << alerts[0].toStdString();

    // Once the queue takes jobs again, the changed file goes out and is deleted.
    ASSERT_EQ(Rig::run(QStringLiteral("cupsaccept ") + rig.queue.queue()), 0);
    writeOldFile(label, zpl("accepted"));
    ASSERT_TRUE(rig.queue.waitForJobs(1, 30000));
    EXPECT_EQ(rig.queue.job(0), zpl("accepted"));
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(label); }, 30000));
}

TEST(WatchFolder, launchPrintsFilesAlreadyWaitingAndStartsWatching) {
    SKELVANE_REQUIRE_CUPS();
    // A period longer than the test: only the launch's own look can print the file.
    WatchRig rig(QStringLiteral("Watch Launch"), 24 * 60 * 60);
    ASSERT_TRUE(rig.queue.ok());
    const QString waiting =
        writeOldFile(rig.watched + QStringLiteral("/waiting.zpl"), zpl("waiting"));
    ASSERT_TRUE(rig.app.settings().save());
    rig.application().start();
    EXPECT_TRUE(rig.watcher().isActive());
    EXPECT_EQ(rig.watcher().periodMs(), 24 * 60 * 60 * 1000);
    ASSERT_TRUE(rig.queue.waitForJobs(1, 30000));
    EXPECT_EQ(rig.queue.job(0), zpl("waiting"));
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(waiting); }, 30000));
}

TEST(WatchFolder, launchWithVanishedFolderSwitchesWatchingOff) {
    // No printing here, so no CUPS either: the shell is a fake one.
    TestFolders folders;
    TestApp app(folders.supportFolder(), TestApp::Shell::Fake);
    const QString gone = folders.root() + QStringLiteral("/gone");
    app.set(QStringLiteral("watchFolder"), true);
    app.set(QStringLiteral("watchLocation"), gone);
    ASSERT_TRUE(app.settings().save());
    app.alerts().take();
    app.app().start();
    EXPECT_TRUE(app.alerts().take().contains(
        QStringLiteral("Folder Watching Disabled\n\nWatched folder: \"") + gone +
        QStringLiteral("\" no longer exists.")));
    EXPECT_FALSE(app.settings().watchFolder());
    EXPECT_FALSE(readAll(folders.supportFolder() + QStringLiteral("/skelPrfs.prf"))
                     .contains("watchLocation"));
    EXPECT_FALSE(app.app().folderWatcher().isActive());
}

} // namespace
