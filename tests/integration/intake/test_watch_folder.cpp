// SPDX-License-Identifier: GPL-3.0-or-later
// The watched folder end to end: the folder watcher's timer, the dispatch, the private CUPS server
// and a raw printer on loopback.
#include "IntakeFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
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
    QDeadlineTimer period(2000 + 700);
    ASSERT_TRUE(rig.queue.waitForJobs(2, 2700));
    EXPECT_FALSE(period.hasExpired());
    QSet<QByteArray> jobs{rig.queue.job(0), rig.queue.job(1)};
    EXPECT_EQ(jobs, (QSet<QByteArray>{top, zpl("deeper")}));
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(a) && !QFile::exists(b); }, 1000));
    spinFor(2500);
    EXPECT_EQ(rig.queue.jobCount(), 2);
    EXPECT_TRUE(rig.app.alerts().take().isEmpty());
}

// While nothing happens in the folder, ticks look at nothing; a file that arrives is still seen
// within a period, and one still settling is looked at again until it is printed.
TEST(WatchFolder, idleTicksLookAtNothingYetArrivalsAreSeenWithinAPeriod) {
    SKELVANE_REQUIRE_CUPS();
    WatchRig rig(QStringLiteral("Watch Idle"), 1);
    ASSERT_TRUE(rig.queue.ok());
    int looks = 0;
    QObject::connect(&rig.watcher(), &FolderWatcher::dispatched, [&looks] { ++looks; });
    rig.watcher().start();
    ASSERT_TRUE(spinUntil([&] { return looks == 1; }, 1500));
    spinFor(3200);
    EXPECT_EQ(looks, 1);

    const QString staged = writeOldFile(rig.path(QStringLiteral("staged.zpl")), zpl("arrived"));
    QElapsedTimer arrival;
    arrival.start();
    ASSERT_TRUE(QFile::rename(staged, rig.watched + QStringLiteral("/arrived.zpl")));
    ASSERT_TRUE(rig.queue.waitForJobs(1, 2500));
    EXPECT_LT(arrival.elapsed(), 1000 + 700);

    // Just written: too young at the first look, printed at a later one without another change.
    QFile fresh(rig.watched + QStringLiteral("/fresh.zpl"));
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.write(zpl("fresh"));
    fresh.close();
    ASSERT_TRUE(rig.queue.waitForJobs(2, 4000));
    EXPECT_EQ(rig.queue.job(1), zpl("fresh"));
    ASSERT_TRUE(spinUntil([&] { return QDir(rig.watched).isEmpty(); }, 2000));
    spinFor(1500); // the look after the files left
    const int settled = looks;
    spinFor(3200);
    EXPECT_EQ(looks, settled);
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
    ASSERT_TRUE(rig.queue.waitForJobs(2, 3000));
    ASSERT_TRUE(spinUntil([&] { return !QFile::exists(label) && !QFile::exists(other); }, 2000));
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
        spinFor(300);
    }
    file.close();
    ASSERT_TRUE(rig.queue.waitForJobs(1, 5000));
    spinFor(2500);
    ASSERT_EQ(rig.queue.jobCount(), 1);
    EXPECT_EQ(rig.queue.job(0), whole);
    EXPECT_FALSE(QFile::exists(file.fileName()));
}

// A writer that keeps its file open and pauses longer than the period between parts, as a
// program writing a label over a slow connection does: nothing is printed until it closes.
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
        whole += bytes;
        spinFor(2500);
        ASSERT_EQ(rig.queue.jobCount(), 0) << "printed while being written, after part " << part;
    }
    file.close();
    ASSERT_TRUE(rig.queue.waitForJobs(1, 8000));
    spinFor(2500);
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
    ASSERT_TRUE(rig.queue.waitForJobs(1, 8000));
    spinFor(3000);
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
    ASSERT_TRUE(rig.queue.waitForJobs(50, 30000));
    spinFor(2500);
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
    ASSERT_TRUE(spinUntil([&] { return !rig.watcher().isActive(); }, 3000));
    EXPECT_TRUE(QFile::exists(waiting));
    EXPECT_EQ(rig.app.alerts().take(), QStringList{QStringLiteral("Printer Not Connected")});
    EXPECT_EQ(settingsShown, 1);
    const QString label = writeOldFile(rig.watched + QStringLiteral("/late.zpl"), zpl("late"));
    spinFor(2500);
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
    ASSERT_TRUE(rig.queue.waitForJobs(1, 3000));
    spinFor(3500);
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
    ASSERT_TRUE(rig.queue.waitForJobs(1, 3000));
    writeOldFile(label, zpl("two"));
    ASSERT_TRUE(rig.queue.waitForJobs(2, 4000));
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
    spinFor(3500);
    EXPECT_EQ(readAll(label), zpl("refused"));
    EXPECT_EQ(rig.app.batch().printedCount(), 0);
    const QStringList alerts = rig.app.alerts().take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Error: 1\r\r"))) << alerts[0].toStdString();

    // Once the queue takes jobs again, the changed file goes out and is deleted.
    ASSERT_EQ(Rig::run(QStringLiteral("cupsaccept ") + rig.queue.queue()), 0);
    writeOldFile(label, zpl("accepted"));
    ASSERT_TRUE(rig.queue.waitForJobs(1, 4000));
    EXPECT_EQ(rig.queue.job(0), zpl("accepted"));
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(label); }, 1000));
}

TEST(WatchFolder, launchPrintsFilesAlreadyWaitingAndStartsWatching) {
    SKELVANE_REQUIRE_CUPS();
    WatchRig rig(QStringLiteral("Watch Launch"), 3);
    ASSERT_TRUE(rig.queue.ok());
    const QString waiting =
        writeOldFile(rig.watched + QStringLiteral("/waiting.zpl"), zpl("waiting"));
    ASSERT_TRUE(rig.app.settings().save());
    rig.application().start();
    EXPECT_TRUE(rig.watcher().isActive());
    EXPECT_EQ(rig.watcher().periodMs(), 3000);
    ASSERT_TRUE(rig.queue.waitForJobs(1, 2000));
    EXPECT_EQ(rig.queue.job(0), zpl("waiting"));
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(waiting); }, 1000));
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
