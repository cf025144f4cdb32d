// SPDX-License-Identifier: GPL-3.0-or-later
// A crash in the middle of a watched batch prints no label twice and loses none: 200 files are
// renamed into the watched folder at once, and the program is killed (kill -9) twice, while lpr
// runs and while ipptool runs. After the restart every label reaches the
// printer exactly once, and every file is gone only because its own job printed it. With the
// translation on, every job is sent from the same spool file.
#include "SkelvaneProcess.h"

#include "intake/PrintJournal.h"
#include "intake/PrintRecovery.h"
#include "support/EventLoop.h"
#include "support/FakeCupsQueues.h"
#include "support/Rig.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>

namespace {

constexpr int Files = 200;

QByteArray label(int n) {
    return "^XA^FO50,50^A0N,40,40^FDLabel " + QByteArray::number(n) + "^FS^XZ\n";
}

// The names of the running children of process `pid` (any of its threads' children).
QStringList childrenOf(qint64 pid) {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child.trimmed())));
            if (!child.trimmed().isEmpty() && comm.open(QIODevice::ReadOnly))
                names.append(QString::fromLocal8Bit(comm.readAll().trimmed()));
        }
    }
    return names;
}

// Whether CUPS still holds a job of `queue` that is not finished.
bool hasUnfinishedJobs(const QString& queue) {
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
    return !lpstat.waitForFinished(10000) || lpstat.exitCode() != 0 ||
           !lpstat.readAllStandardOutput().trimmed().isEmpty();
}

class ExactlyOnce : public ::testing::TestWithParam<bool> {};

TEST_P(ExactlyOnce, twoKillsDuringARenamedWatchedBatchPrintEveryLabelOnce) {
    SKELVANE_REQUIRE_CUPS();
    const bool translate = GetParam();
    TestFolders folders;
    Rig::LabelQueue desk(QStringLiteral("Once"),
                         QStringLiteral("Once Desk %1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(desk.ok());
    const QString watched = QDir(folders.root()).filePath(QStringLiteral("watched"));
    const QString staging = QDir(folders.root()).filePath(QStringLiteral("staging"));
    QDir().mkpath(watched);
    QDir().mkpath(staging);
    QStringList names;
    for (int n = 0; n < Files; ++n) {
        names.append(QStringLiteral("k9-%1.zpl").arg(n, 3, 10, QLatin1Char('0')));
        QFile file(QDir(staging).filePath(names.constLast()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(label(n));
    }
    folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"),
                      "askPrinter:False\rSelectedPrinter:" + desk.description().toUtf8() +
                          "\rshowNotifications:False\rDisplayStyle:0\rwatchFolder:True\r"
                          "watchLocation:" +
                          watched.toUtf8() +
                          "\rwatchCheckFrequency:1\rwatchDelMove:0\rTranslateDPI:" +
                          (translate ? "True" : "False") + "\rFromDPI:203\rToDPI:300\r");

    SkelvaneProcess app(folders);
    ASSERT_TRUE(app.start());
    for (const QString& name : names)
        ASSERT_TRUE(QFile::rename(QDir(staging).filePath(name), QDir(watched).filePath(name)));
    // Once while lpr hands a label over, once while the job tracker asks CUPS.
    const std::pair<int, const char*> kills[] = {{60, "lpr"}, {121, "ipptool"}};
    for (const auto& [killAt, child] : kills) {
        ASSERT_TRUE(spinUntil(
            [&] {
                return desk.jobCount() >= killAt &&
                       childrenOf(app.process().processId()).contains(QLatin1String(child));
            },
            120000))
            << app.errorOutput().constData();
        app.kill();
        std::cout << "killed after " << desk.jobCount() << " labels while running " << child
                  << std::endl;
        ASSERT_TRUE(app.start());
    }
    ASSERT_TRUE(spinUntil(
        [&] {
            return QDir(watched).isEmpty() && desk.jobCount() >= Files &&
                   !hasUnfinishedJobs(desk.queue());
        },
        180000))
        << app.errorOutput().constData() << "\nlabels: " << desk.jobCount();

    // The label's own text survives the translation.
    const QRegularExpression text(QStringLiteral("\\^FDLabel (\\d+)\\^FS"));
    QHash<int, int> received;
    for (int i = 0; i < desk.jobCount(); ++i) {
        const auto match = text.match(QString::fromLatin1(desk.job(i)));
        ++received[match.hasMatch() ? match.captured(1).toInt() : -1];
    }
    QStringList wrong;
    for (int n = -1; n < Files; ++n) {
        if (received.value(n) != (n < 0 ? 0 : 1))
            wrong.append(QStringLiteral("label %1 printed %2 times").arg(n).arg(received.value(n)));
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(desk.jobCount(), Files);
}

// At start, nothing prints before the recovery has settled what the last run left: here a watched
// file whose job CUPS shows as still incoming, without its document. It is asked about again a
// few times, half a second apart; only then is the job cancelled and the file printed again.
TEST(RecoveryAtStart, dispatchesWaitUntilTheRecoveryHasSettled) {
    TestFolders folders;
    const QString watched = QDir(folders.root()).filePath(QStringLiteral("watched"));
    const QString file = folders.writeFile(QStringLiteral("watched/left.zpl"), label(1));
    QFile(file).setFileTime(QDateTime::currentDateTime().addSecs(-60),
                            QFileDevice::FileModificationTime);
    TestApp app(folders.supportFolder(), TestApp::Shell::Fake);
    FakeCupsQueues cups(app.fakeShell());
    cups.add(QStringLiteral("Desk_1"), QStringLiteral("Desk One"));
    ASSERT_TRUE(FakeCupsQueues::installPpd(folders.driverFolder(), QStringLiteral("Desk One")));
    for (const auto& [key, value] : QList<std::pair<QString, QVariant>>{
             {QStringLiteral("askPrinter"), false},
             {QStringLiteral("SelectedPrinter"), QStringLiteral("Desk One")},
             {QStringLiteral("showNotifications"), false},
             {QStringLiteral("watchFolder"), true},
             {QStringLiteral("watchLocation"), watched},
             {QStringLiteral("watchCheckFrequency"), 1}})
        app.set(key, value);
    ASSERT_TRUE(app.settings().save());
    PrintJournal journal(
        QDir(folders.supportFolder()).filePath(QString::fromLatin1(PrintJournal::FileName)));
    journal.load();
    ASSERT_TRUE(journal.recordSubmitting({file, *FileIdentity::of(file), PrintOrigin::WatchFolder,
                                          QStringLiteral("Desk_1"), QStringLiteral("s-left"),
                                          QDateTime::currentDateTimeUtc(),
                                          PrintJournal::Stage::Submitting}));

    app.fakeShell().answer(
        QStringLiteral("ipptool -c -T 10 %1 %2")
            .arg(CupsJobs::queueUri(QStringLiteral("Desk_1")),
                 QDir(folders.supportFolder()).filePath(QStringLiteral("get-jobs.test"))),
        QStringLiteral("job-id,job-state,time-at-creation,job-state-reasons,number-of-documents,"
                       "skelvane-submission\n7,pending-held,1800000000,job-incoming,0,s-left\n"));

    app.app().start();
    const auto lprAt = [&] {
        const QList<QStringList>& commands = app.fakeShell().commands();
        return std::find_if(commands.cbegin(), commands.cend(),
                            [](const QStringList& words) {
                                return words.value(0) == QLatin1String("lpr");
                            }) -
               commands.cbegin();
    };
    ASSERT_TRUE(spinUntil([&] { return lprAt() < app.fakeShell().commands().size(); }, 20000));
    const QList<QStringList> before = app.fakeShell().commands().mid(0, lprAt());
    const auto looks = std::count_if(before.cbegin(), before.cend(), [](const QStringList& words) {
        return words.value(0) == QLatin1String("ipptool") &&
               words.constLast().endsWith(QLatin1String("get-jobs.test"));
    });
    EXPECT_EQ(looks, PrintRecovery::MaxLooks);
    EXPECT_TRUE(before.contains(QStringList{QStringLiteral("cancel"), QStringLiteral("7")}));
    EXPECT_TRUE(app.fakeShell().commands().value(lprAt()).constLast() == file);
}

INSTANTIATE_TEST_SUITE_P(Translation, ExactlyOnce, ::testing::Values(false, true),
                         [](const auto& row) {
                             return std::string(row.param ? "translated" : "asWritten");
                         });

} // namespace
