// SPDX-License-Identifier: GPL-3.0-or-later
// What a start finishes of the previous run's prints: after-print for what reached CUPS whole, by
// the submission's identity alone, nothing for what did not, and never outside the folders where
// after-print acts.
#include "intake/AfterPrint.h"
#include "intake/PrintJournal.h"
#include "intake/PrintRecovery.h"
#include "printers/CupsJobs.h"
#include "settings/SettingsStore.h"
#include "support/EventLoop.h"
#include "support/FakeShellRunner.h"
#include "support/ManualClock.h"
#include "support/RecordingAlerts.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>

namespace {

using Verdict = PrintRecovery::Verdict;

constexpr char kHeader[] = "job-id,job-state,time-at-creation,job-state-reasons,"
                           "number-of-documents,skelvane-submission\n";

struct VerdictCase {
    const char* name;
    const char* jobs; // CSV lines after the header
    int look;
    Verdict verdict;
};
void PrintTo(const VerdictCase& c, std::ostream* os) {
    *os << c.name;
}

class RecoveryVerdict : public ::testing::TestWithParam<VerdictCase> {};

// The submission asked about is "ours"; "before" is the previous file's, made a moment earlier
// under the same name.
TEST_P(RecoveryVerdict, onlyTheSubmissionsOwnWholeJobCountsAsHandedOver) {
    const VerdictCase& c = GetParam();
    const QList<CupsJobs::Job> jobs =
        CupsJobs::parseCsv(QString::fromLatin1(kHeader) + QString::fromLatin1(c.jobs));
    EXPECT_EQ(PrintRecovery::verdict(QStringLiteral("ours"), jobs, c.look), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, RecoveryVerdict,
    ::testing::Values(
        VerdictCase{"ownJobCompleted", "7,completed,1800000000,job-completed-successfully,1,ours\n",
                    1, Verdict::HandedOver},
        VerdictCase{"ownJobPending", "7,pending,1800000000,none,1,ours\n", 1, Verdict::HandedOver},
        VerdictCase{"previousFilesJobIsNotOurs", "6,completed,1800000000,none,1,before\n", 2,
                    Verdict::NotReceived},
        VerdictCase{"anotherProgramsJobIsNotOurs", "6,pending,1800000000,none,1,\n", 2,
                    Verdict::NotReceived},
        VerdictCase{"missingJobIsLookedForOnceMore", "6,completed,1800000000,none,1,before\n", 1,
                    Verdict::Unsettled},
        VerdictCase{"halfSentJobIsUnsettledAtFirst",
                    "7,pending-held,1800000000,job-incoming,0,ours\n", 1, Verdict::Unsettled},
        VerdictCase{"halfSentJobAtTheLastLookWasNotReceived",
                    "7,pending-held,1800000000,job-incoming,0,ours\n", PrintRecovery::MaxLooks,
                    Verdict::NotReceived},
        VerdictCase{"jobWithoutDocumentWasNotReceived", "7,canceled,1800000000,none,0,ours\n", 1,
                    Verdict::NotReceived},
        VerdictCase{"secondPrintOfOurSubmissionCounts",
                    "7,aborted,1800000000,none,0,ours\n8,completed,1800000001,none,1,ours\n", 1,
                    Verdict::HandedOver}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class Recovery : public ::testing::Test {
protected:
    Recovery() {
        QDir().mkpath(folders.supportFolder());
        QDir().mkpath(temporary());
        settings.load();
        settings.setValue(QStringLiteral("watchLocation"), path(QStringLiteral("watched")));
        settings.setValue(QStringLiteral("movDelDropped"), true);
        qputenv("TMPDIR", QFile::encodeName(temporary()));
    }
    ~Recovery() override {
        if (m_oldTemporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemporary);
    }
    QString path(const QString& relative) const { return QDir(folders.root()).filePath(relative); }
    QString temporary() const { return path(QStringLiteral("tmp")); }
    QString journalFile() const {
        return QDir(folders.supportFolder()).filePath(QStringLiteral("journal.json"));
    }
    // Records a file as the dispatch does before submitting it (`relative` below the test's
    // root, or the path as it is written when `asWritten` is given).
    PrintJournal::Entry record(const QString& relative, PrintJournal::Stage stage,
                               PrintOrigin origin = PrintOrigin::WatchFolder,
                               const QString& submission = QStringLiteral("s-1"),
                               const QString& asWritten = {}) {
        const QString file = folders.writeFile(relative, "^XA^XZ");
        const QString recorded = asWritten.isEmpty() ? file : asWritten;
        PrintJournal::Entry entry{recorded,
                                  *FileIdentity::of(file),
                                  origin,
                                  QStringLiteral("Desk_1"),
                                  submission,
                                  QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC),
                                  PrintJournal::Stage::Submitting};
        PrintJournal journal(journalFile());
        journal.load();
        journal.recordSubmitting(entry);
        if (stage == PrintJournal::Stage::HandedOver)
            journal.markHandedOver(recorded);
        return entry;
    }
    QString jobsCommand() const {
        return QStringLiteral("ipptool -c -T 10 ") + CupsJobs::queueUri(QStringLiteral("Desk_1")) +
               QLatin1Char(' ') + QDir(folders.root()).filePath(QStringLiteral("get-jobs.test"));
    }
    void answerJobs(const QString& lines, bool succeeded = true) {
        shell.answer(jobsCommand(), QString::fromLatin1(kHeader) + lines, succeeded);
    }
    int looks() const {
        return int(std::count_if(
            shell.commands().cbegin(), shell.commands().cend(),
            [](const QStringList& words) { return words.value(0) == QLatin1String("ipptool"); }));
    }
    // Runs a recovery to its end; -1 when it did not end.
    int recover() {
        PrintJournal journal(journalFile());
        CupsJobs jobs(shell, folders.root());
        PrintRecovery recovery(journal, jobs, afterPrint, settings, alerts);
        int finished = -1;
        QObject::connect(&recovery, &PrintRecovery::finished, [&](int count) { finished = count; });
        recovery.start();
        EXPECT_TRUE(recovery.isRunning());
        spinUntil([&] { return finished >= 0; }, 20000);
        return finished;
    }

    TestFolders folders;
    RecordingAlerts alerts;
    ManualClock clock;
    FakeShellRunner shell;
    SettingsStore settings{folders.supportFolder(), alerts};
    AfterPrint afterPrint{settings, alerts, clock};
    QByteArray m_oldTemporary = qgetenv("TMPDIR");
};

TEST_F(Recovery, handedOverFileGetsItsAfterPrintWithoutAskingCups) {
    const auto entry = record(QStringLiteral("watched/a.zpl"), PrintJournal::Stage::HandedOver);
    EXPECT_EQ(recover(), 1);
    EXPECT_FALSE(QFile::exists(entry.path));
    EXPECT_TRUE(shell.commands().isEmpty());
    EXPECT_TRUE(PrintJournal(journalFile()).load().isEmpty());
}

// Two files of one name, one after the other, and the previous one's job made a moment before
// the crash: only the file whose own submission CUPS holds whole is finished.
TEST_F(Recovery, submittedFileCountsAsPrintedOnlyByItsOwnSubmission) {
    const auto printed =
        record(QStringLiteral("watched/printed.zpl"), PrintJournal::Stage::Submitting,
               PrintOrigin::WatchFolder, QStringLiteral("s-printed"));
    const auto lost =
        record(QStringLiteral("watched/sub/label.zpl"), PrintJournal::Stage::Submitting,
               PrintOrigin::WatchFolder, QStringLiteral("s-lost"));
    answerJobs(QStringLiteral("7,completed,1800000000,none,1,s-before\n"
                              "9,completed,1800000000,none,1,s-printed\n"
                              "10,pending,1800000000,none,1,\n"));
    EXPECT_EQ(recover(), 1);
    EXPECT_FALSE(QFile::exists(printed.path));
    EXPECT_TRUE(QFile::exists(lost.path));
    // One question per look at the queue; a job not found is looked for once more.
    EXPECT_EQ(looks(), PrintRecovery::LooksForMissingJob);
    EXPECT_TRUE(PrintJournal(journalFile()).load().isEmpty());
}

// lpr stopped half-way through the document: the job is there, held as incoming, without a
// document. It is asked about again, then cancelled, and the file stays to print again.
TEST_F(Recovery, jobThatNeverReceivedItsWholeDocumentKeepsTheFile) {
    const auto entry = record(QStringLiteral("watched/half.zpl"), PrintJournal::Stage::Submitting);
    answerJobs(QStringLiteral("12,pending-held,1800000000,job-incoming,0,s-1\n"));
    EXPECT_EQ(recover(), 0);
    EXPECT_TRUE(QFile::exists(entry.path));
    EXPECT_EQ(looks(), PrintRecovery::MaxLooks);
    EXPECT_TRUE(shell.takeCommandLines().contains(QStringLiteral("cancel 12")));
}

// The same, but CUPS takes in the rest of the document while it is asked again.
TEST_F(Recovery, jobThatSettlesWhileAskedAgainFinishesTheFile) {
    const auto entry = record(QStringLiteral("watched/late.zpl"), PrintJournal::Stage::Submitting);
    answerJobs(QStringLiteral("12,pending-held,1800000000,job-incoming,0,s-1\n"));
    shell.setOnRun([&](const QStringList& words) {
        if (words.value(0) == QLatin1String("ipptool") && looks() == 3)
            answerJobs(QStringLiteral("12,processing,1800000000,job-printing,1,s-1\n"));
    });
    EXPECT_EQ(recover(), 1);
    EXPECT_FALSE(QFile::exists(entry.path));
    EXPECT_EQ(looks(), 3);
    EXPECT_FALSE(shell.takeCommandLines().contains(QStringLiteral("cancel 12")));
}

TEST_F(Recovery, changedFileUnaskableCupsAndOlderEntriesKeepTheFile) {
    const auto changed =
        record(QStringLiteral("watched/changed.zpl"), PrintJournal::Stage::HandedOver);
    QFile file(changed.path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("new work");
    file.close();
    const auto unknown =
        record(QStringLiteral("watched/unknown.zpl"), PrintJournal::Stage::Submitting);
    // An entry of an older version, without an identity, beside a job of its name: no guess.
    const auto older = record(QStringLiteral("watched/older.zpl"), PrintJournal::Stage::Submitting,
                              PrintOrigin::WatchFolder, QString());
    answerJobs(QString(), false);
    EXPECT_EQ(recover(), 0);
    EXPECT_TRUE(QFile::exists(changed.path));
    EXPECT_TRUE(QFile::exists(unknown.path));
    EXPECT_TRUE(QFile::exists(older.path));
    EXPECT_EQ(looks(), PrintRecovery::MaxLooks);
    EXPECT_TRUE(PrintJournal(journalFile()).load().isEmpty());
}

// A journal entry says which file to finish; recovery acts only where after-print acts of itself.
struct PlaceCase {
    const char* name;
    PrintOrigin origin;
    const char* file;     // the file written, below the test's root
    const char* recorded; // the path the entry names ("" the file's own)
    bool finished;
};
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class RecoveryPlaces : public Recovery, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(RecoveryPlaces, afterPrintOnlyWhereItsOriginMayAct) {
    const PlaceCase& c = GetParam();
    QDir().mkpath(path(QStringLiteral("watched")));
    QDir().mkpath(path(QStringLiteral("elsewhere")));
    ASSERT_TRUE(
        QFile::link(path(QStringLiteral("elsewhere")), path(QStringLiteral("watched/link"))));
    const QString recorded = *c.recorded ? path(QString::fromLatin1(c.recorded)) : QString();
    const auto entry = record(QString::fromLatin1(c.file), PrintJournal::Stage::HandedOver,
                              c.origin, QStringLiteral("s-1"), recorded);
    EXPECT_EQ(recover(), c.finished ? 1 : 0);
    EXPECT_EQ(QFile::exists(path(QString::fromLatin1(c.file))), !c.finished);
    EXPECT_TRUE(PrintJournal(journalFile()).load().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Places, RecoveryPlaces,
    ::testing::Values(
        PlaceCase{"watchedFileInTheWatchedFolder", PrintOrigin::WatchFolder, "watched/a.zpl", "",
                  true},
        PlaceCase{"watchedFileBelowTheWatchedFolder", PrintOrigin::WatchFolder, "watched/sub/a.zpl",
                  "", true},
        PlaceCase{"watchedFileElsewhere", PrintOrigin::WatchFolder, "elsewhere/a.zpl", "", false},
        PlaceCase{"watchedFileOutByDotDot", PrintOrigin::WatchFolder, "elsewhere/b.zpl",
                  "watched/../elsewhere/b.zpl", false},
        PlaceCase{"watchedFileOutByAFolderLink", PrintOrigin::WatchFolder, "elsewhere/c.zpl",
                  "watched/link/c.zpl", false},
        PlaceCase{"linksFileInTheTemporaryFolder", PrintOrigin::RemoteJob, "tmp/d.zpl", "", true},
        PlaceCase{"linksFileElsewhere", PrintOrigin::RemoteJob, "elsewhere/d.zpl", "", false},
        PlaceCase{"webRequestsFileInTheTemporaryFolder", PrintOrigin::WebRequest,
                  "tmp/skelvane-1/e.zpl", "", true},
        PlaceCase{"webRequestsFileInTheWatchedFolder", PrintOrigin::WebRequest, "watched/e.zpl", "",
                  false},
        PlaceCase{"droppedFileAnywhere", PrintOrigin::Dropped, "tmp/f.zpl", "", false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A journal the program cannot read is told once and kept aside, never written over.
struct UnreadableCase {
    const char* name;
    bool fifo; // else a journal larger than any the program writes
};
void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

class RecoveryUnreadable : public Recovery, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(RecoveryUnreadable, journalIsToldOnceAndKeptAside) {
    const UnreadableCase& c = GetParam();
    const QByteArray big = "[" + QByteArray(5 * 1024 * 1024, ' ') + "]";
    if (c.fifo) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(journalFile()).constData(), 0600), 0);
    } else {
        QFile file(journalFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(big);
    }
    EXPECT_EQ(recover(), 0);
    const QStringList told = alerts.take();
    ASSERT_EQ(told.size(), 1);
    const QString aside = journalFile() + QStringLiteral(".unread");
    EXPECT_TRUE(told.constFirst().contains(aside)) << told.constFirst().toStdString();
    EXPECT_FALSE(QFileInfo::exists(journalFile()));
    if (!c.fifo) {
        EXPECT_EQ(readAll(aside), big);
    }
    // The next start reads the new journal and says nothing.
    record(QStringLiteral("watched/next.zpl"), PrintJournal::Stage::HandedOver);
    EXPECT_EQ(recover(), 1);
    EXPECT_TRUE(alerts.take().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(aside));
}

INSTANTIATE_TEST_SUITE_P(Journals, RecoveryUnreadable,
                         ::testing::Values(UnreadableCase{"tooLarge", false},
                                           UnreadableCase{"fifo", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CupsJobsCsv, readsColumnsByTheirNamesAndSkipsWhatIsNotAJob) {
    const QList<CupsJobs::Job> jobs = CupsJobs::parseCsv(
        QStringLiteral("job-id,job-state,time-at-creation,job-state-reasons,number-of-documents,"
                       "skelvane-submission\n"
                       "1,completed,1800000000,job-completed-successfully,1,s-a\n"
                       "2,pending-held,1800000001,\"job-incoming,job-hold-until-specified\",0,\n"
                       "x,broken,completed,1\n"));
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0].submission, QStringLiteral("s-a"));
    EXPECT_EQ(jobs[0].state, QStringLiteral("completed"));
    EXPECT_EQ(jobs[0].createdAt.toSecsSinceEpoch(), 1800000000);
    EXPECT_EQ(jobs[0].documents, 1);
    EXPECT_EQ(jobs[1].id, 2);
    EXPECT_EQ(jobs[1].documents, 0);
    EXPECT_EQ(jobs[1].reasons, (QStringList{QStringLiteral("job-incoming"),
                                            QStringLiteral("job-hold-until-specified")}));
    EXPECT_EQ(jobs[1].submission, QString());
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
