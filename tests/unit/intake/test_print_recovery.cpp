// SPDX-License-Identifier: GPL-3.0-or-later
// What a start finishes of the previous run's prints: after-print for what reached CUPS, nothing
// for what did not.
#include "intake/AfterPrint.h"
#include "intake/PrintJournal.h"
#include "intake/PrintRecovery.h"
#include "printers/CupsJobs.h"
#include "settings/SettingsStore.h"
#include "support/FakeShellRunner.h"
#include "support/ManualClock.h"
#include "support/RecordingAlerts.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class Recovery : public ::testing::Test {
protected:
    Recovery() {
        QDir().mkpath(folders.supportFolder());
        settings.load();
    }
    QString journalFile() const {
        return QDir(folders.supportFolder()).filePath(QStringLiteral("journal.json"));
    }
    // Records a watched file as the dispatch does before submitting it.
    PrintJournal::Entry record(const QString& name, PrintJournal::Stage stage) {
        const QString path = folders.writeFile(QStringLiteral("watched/") + name, "^XA^XZ");
        PrintJournal::Entry entry{path,
                                  *FileIdentity::of(path),
                                  PrintOrigin::WatchFolder,
                                  QStringLiteral("Desk_1"),
                                  name,
                                  submittedAt,
                                  PrintJournal::Stage::Submitting};
        PrintJournal journal(journalFile());
        journal.load();
        journal.recordSubmitting(entry);
        if (stage == PrintJournal::Stage::HandedOver)
            journal.markHandedOver(path);
        return entry;
    }
    void answerJobs(const QString& csv, bool succeeded = true) {
        shell.answer(QStringLiteral("ipptool -c -T 10 ") +
                         CupsJobs::queueUri(QStringLiteral("Desk_1")) + QLatin1Char(' ') +
                         QDir(folders.root()).filePath(QStringLiteral("get-jobs.test")),
                     csv, succeeded);
    }
    int recover() {
        PrintJournal journal(journalFile());
        CupsJobs jobs(shell, folders.root());
        return PrintRecovery(journal, jobs, afterPrint).run();
    }

    TestFolders folders;
    RecordingAlerts alerts;
    ManualClock clock;
    FakeShellRunner shell;
    SettingsStore settings{folders.supportFolder(), alerts};
    AfterPrint afterPrint{settings, alerts, clock};
    const QDateTime submittedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
};

TEST_F(Recovery, handedOverFileGetsItsAfterPrintWithoutAskingCups) {
    const auto entry = record(QStringLiteral("a.zpl"), PrintJournal::Stage::HandedOver);
    EXPECT_EQ(recover(), 1);
    EXPECT_FALSE(QFile::exists(entry.path));
    EXPECT_TRUE(shell.commands().isEmpty());
    EXPECT_TRUE(PrintJournal(journalFile()).load().isEmpty());
}

TEST_F(Recovery, submittedFileCountsAsPrintedOnlyWhenCupsMadeItsJob) {
    const auto printed = record(QStringLiteral("printed.zpl"), PrintJournal::Stage::Submitting);
    const auto lost = record(QStringLiteral("lost.zpl"), PrintJournal::Stage::Submitting);
    const auto earlier = record(QStringLiteral("earlier.zpl"), PrintJournal::Stage::Submitting);
    // A job of the same name made long before the submission is another print of it.
    answerJobs(QStringLiteral("job-id,job-name,job-state,time-at-creation\n"
                              "7,earlier.zpl,completed,%1\n"
                              "9,printed.zpl,completed,%2\n"
                              "10,\"other, with comma.zpl\",pending,%2\n")
                   .arg(submittedAt.toSecsSinceEpoch() - 3600)
                   .arg(submittedAt.toSecsSinceEpoch() + 1));
    EXPECT_EQ(recover(), 1);
    EXPECT_FALSE(QFile::exists(printed.path));
    EXPECT_TRUE(QFile::exists(lost.path));
    EXPECT_TRUE(QFile::exists(earlier.path));
    // One question per queue.
    EXPECT_EQ(shell.commands().size(), 1);
    EXPECT_TRUE(PrintJournal(journalFile()).load().isEmpty());
}

TEST_F(Recovery, fileThatChangedOrCupsThatCannotBeAskedKeepsTheFile) {
    const auto changed = record(QStringLiteral("changed.zpl"), PrintJournal::Stage::HandedOver);
    QFile file(changed.path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("new work");
    file.close();
    const auto unknown = record(QStringLiteral("unknown.zpl"), PrintJournal::Stage::Submitting);
    answerJobs(QString(), false);
    EXPECT_EQ(recover(), 0);
    EXPECT_TRUE(QFile::exists(changed.path));
    EXPECT_TRUE(QFile::exists(unknown.path));
}

TEST(CupsJobsCsv, readsQuotedNamesAndSkipsWhatIsNotAJob) {
    const QList<CupsJobs::Job> jobs =
        CupsJobs::parseCsv(QStringLiteral("job-id,job-name,job-state,time-at-creation\n"
                                          "1,label.zpl,completed,1800000000\n"
                                          "2,\"a, \"\"quoted\"\" name\",pending,1800000001\n"
                                          "x,broken,completed,1\n"
                                          "3,short\n"));
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0].name, QStringLiteral("label.zpl"));
    EXPECT_EQ(jobs[0].state, QStringLiteral("completed"));
    EXPECT_EQ(jobs[0].createdAt.toSecsSinceEpoch(), 1800000000);
    EXPECT_EQ(jobs[1].id, 2);
    EXPECT_EQ(jobs[1].name, QStringLiteral("a, \"quoted\" name"));
}

TEST(CupsJobsCsv, queueAddressFollowsTheClientsServer) {
    const QByteArray before = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", "localhost:4631");
    EXPECT_EQ(CupsJobs::queueUri(QStringLiteral("Desk 1")),
              QStringLiteral("ipp://localhost:4631/printers/Desk%201"));
    qputenv("CUPS_SERVER", "/run/x/cups.sock");
    EXPECT_EQ(CupsJobs::queueUri(QStringLiteral("Q")),
              QStringLiteral("ipp://%2Frun%2Fx%2Fcups.sock/printers/Q"));
    qputenv("CUPS_SERVER", before);
}

} // namespace
