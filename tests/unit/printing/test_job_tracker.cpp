// SPDX-License-Identifier: GPL-3.0-or-later
// How the job tracker reads CUPS's answers, on a fake shell and a manual clock: what each answer
// makes of a job, when the user is told, and that nothing is asked once no job is open.
#include "printing/JobTracker.h"
#include "printing/PlainCupsMessage.h"
#include "settings/SettingsStore.h"
#include "support/EventLoop.h"
#include "support/FakeShellRunner.h"
#include "support/ManualClock.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingNotifier.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using State = TrackedJob::State;

// One row of the classify table: the CUPS job state, its comma-separated reasons, the job's
// printer message, the printer's state and the job's age in milliseconds, followed by the state,
// status word and reason the verdict must carry.
struct ClassifyCase {
    const char* name;
    const char* jobState;
    const char* reasons;
    const char* message;
    const char* printerState;
    // Only the unreachable rows depend on this: 9999 keeps the job Queued and 10000 makes it
    // Waiting, so the threshold lies between those two values.
    qint64 ageMs;
    State state;
    const char* status;
    const char* reason;
};

// gtest finds this overload through argument-dependent lookup and prints only the case name when a
// parameter shows up in failure output, instead of the struct's raw bytes.
void PrintTo(const ClassifyCase& c, std::ostream* os) {
    *os << c.name;
}

class Classify : public ::testing::TestWithParam<ClassifyCase> {};

// Each row runs the static classify on one job, with no tracker, clock or shell involved.
TEST_P(Classify, cupsAnswerGivesStateAndReason) {
    const ClassifyCase& c = GetParam();
    // Reasons are split on commas with empty parts skipped, so an empty reasons string gives an
    // empty list rather than one empty reason.
    CupsJobs::Job job{7,
                      QStringLiteral("s1"),
                      QString::fromLatin1(c.jobState),
                      QDateTime(),
                      QString::fromLatin1(c.reasons).split(u',', Qt::SkipEmptyParts),
                      QString::fromLatin1(c.message)};
    // The reading holds just this one job and the printer state; its two remaining members stay
    // empty.
    CupsJobs::Reading reading{{job}, QString::fromLatin1(c.printerState), {}, {}};
    // The display name passed here is the one that appears inside reasons, as in "The printer
    // 'Shipping Desk 4' cannot be reached".
    const JobTracker::Verdict verdict =
        JobTracker::classify(job, reading, QStringLiteral("Shipping Desk 4"), c.ageMs);
    // The verdict is compared as a whole: state, status word and reason must all match.
    EXPECT_EQ(verdict, (JobTracker::Verdict{c.state, QString::fromLatin1(c.status),
                                            QString::fromLatin1(c.reason)}));
}

// Shared by the classify rows, the message table and the tracker tests, so each of them sees
// exactly the same CUPS text.
constexpr char kUnreachable[] = "The printer may not exist or is unavailable at this time.";

// Points worth noting in these rows: "completed" wins even when the reasons and the unreachable
// message are present. Job state "canceled" is reported as "cancelled". A pending job on a stopped
// printer gets status "stopped" and state Waiting. "processing-stopped" gives status "stopped" and
// state Failed. The last argument names each instance after its row, for example
// Answers/Classify.cupsAnswerGivesStateAndReason/unreachable.
INSTANTIATE_TEST_SUITE_P(
    Answers, Classify,
    ::testing::Values(
        ClassifyCase{"completed", "completed", "processing-to-stop-point", kUnreachable, "idle",
                     20000, State::Printed, "completed", ""},
        ClassifyCase{"pending", "pending", "", "", "idle", 0, State::Queued, "pending", ""},
        ClassifyCase{"printing", "processing", "job-printing", "", "processing", 20000,
                     State::Queued, "processing", ""},
        ClassifyCase{"unreachableEarly", "processing", "job-printing", kUnreachable, "processing",
                     9999, State::Queued, "processing", ""},
        ClassifyCase{"unreachable", "processing", "job-printing", kUnreachable, "processing", 10000,
                     State::Waiting, "processing",
                     "The printer 'Shipping Desk 4' cannot be reached"},
        ClassifyCase{"queueStopped", "pending", "", "", "stopped", 0, State::Waiting, "stopped",
                     "The queue is stopped"},
        ClassifyCase{"notConverted", "processing-stopped", "job-completed-with-errors",
                     "loadFilename failed: unable to find trailer dictionary", "idle", 0,
                     State::Failed, "stopped", "The file could not be converted"},
        ClassifyCase{"abortedFilter", "aborted", "document-format-error", "", "idle", 0,
                     State::Failed, "aborted", "The file could not be converted"},
        ClassifyCase{"aborted", "aborted", "aborted-by-system", "", "idle", 0, State::Failed,
                     "aborted", "The job was aborted"},
        ClassifyCase{"cancelled", "canceled", "job-canceled-by-user", "", "idle", 0,
                     State::Cancelled, "cancelled", ""},
        ClassifyCase{"held", "pending-held", "job-hold-until-specified", "", "idle", 0, State::Held,
                     "held", "The job is held"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// One row of the message table: CUPS's raw text and the words a user should see for it.
struct WordsCase {
    const char* name;
    QString message;
    QString words;
};
// Same purpose as the ClassifyCase printer: only the row name goes into failure output.
void PrintTo(const WordsCase& c, std::ostream* os) {
    *os << c.name;
}

class PlainWords : public ::testing::TestWithParam<WordsCase> {};

// PlainCupsMessage::of is a pure mapping from text to text, so each row checks a single call.
TEST_P(PlainWords, cupsTextBecomesWordsAUserReads) {
    EXPECT_EQ(PlainCupsMessage::of(GetParam().message), GetParam().words);
}

// Both the generic "Filter failed" and a failing filter program's path give these same words.
const QString kConvert = QStringLiteral("CUPS could not convert the file for this printer.");

// A null message stays null. A backend path failing is told as a connection problem, not as a
// conversion problem. Only the first line is kept. Text of 150 characters is cut to 99 and
// followed by one ellipsis character (U+2026), 100 characters in all.
INSTANTIATE_TEST_SUITE_P(
    Messages, PlainWords,
    ::testing::Values(
        WordsCase{"none", QString(), QString()},
        WordsCase{"filterFailed", QStringLiteral("Filter failed"), kConvert},
        WordsCase{"filterProgramFailed",
                  QStringLiteral("/usr/lib/cups/filter/rastertolabel failed"), kConvert},
        WordsCase{"pdfUnreadable",
                  QStringLiteral("loadFilename failed: unable to find trailer dictionary"),
                  QStringLiteral("The file could not be read as a PDF.")},
        WordsCase{"unreachable", QString::fromLatin1(kUnreachable),
                  QStringLiteral("The printer does not answer.")},
        WordsCase{"backendFailed", QStringLiteral("/usr/lib/cups/backend/socket failed"),
                  QStringLiteral("The connection to the printer failed.")},
        WordsCase{"shortStaysAsItIs", QStringLiteral("Paused"), QStringLiteral("Paused")},
        WordsCase{"firstLineOnly", QStringLiteral("Media out\n  more  detail"),
                  QStringLiteral("Media out")},
        WordsCase{"longIsCut", QString(150, QLatin1Char('x')),
                  QString(99, QLatin1Char('x')) + QChar(0x2026)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Printer messages are outside text: commas, quotes and line ends inside them, even a line that
// reads like the queue's header, keep to their own fields. Columns are read by their names.
TEST(CupsReading, textsWithCommasQuotesAndLineEndsStayInTheirFields) {
    // The header names a custom column, skelvane-submission. Job 7's message is one quoted field
    // holding a comma, doubled quotes, line ends and a line identical to the printer header. Job 8
    // has an empty message and an empty submission. After that come the real printer header and a
    // printer row whose reasons field is quoted.
    const QString output = QStringLiteral(
        "job-id,job-state,time-at-creation,job-state-reasons,job-printer-state-message,"
        "skelvane-submission\n"
        "7,processing,1700000000,job-printing,"
        "\"a, \"\"b\"\"\nprinter-state,printer-state-reasons,printer-state-message\nline two\","
        "s7\n"
        "8,pending,1700000001,none,,\n"
        "printer-state,printer-state-reasons,printer-state-message\n"
        "stopped,\"paused,offline-report\",\"Paused, by hand\"\n");
    // parseReading gives an optional-like result that converts to false when the text cannot be
    // read.
    const auto reading = CupsJobs::parseReading(output);
    ASSERT_TRUE(reading);
    // Exactly two jobs: the header-like line inside job 7's quoted message did not start the
    // printer section early.
    ASSERT_EQ(reading->jobs.size(), 2);
    EXPECT_EQ(reading->jobs[0].id, 7);
    // Doubled quotes come back as single quotes, and the line ends inside the field are kept.
    EXPECT_EQ(reading->jobs[0].message,
              QStringLiteral("a, \"b\"\nprinter-state,printer-state-reasons,printer-state-message\n"
                             "line two"));
    EXPECT_EQ(reading->jobs[0].state, QStringLiteral("processing"));
    EXPECT_EQ(reading->jobs[0].reasons, QStringList{QStringLiteral("job-printing")});
    EXPECT_EQ(reading->jobs[0].submission, QStringLiteral("s7"));
    // Another program's job carries no submission.
    EXPECT_EQ(reading->jobs[1].submission, QString());
    EXPECT_EQ(reading->printerState, QStringLiteral("stopped"));
    // The quoted printer reasons are split on their inner comma into two reasons.
    EXPECT_EQ(reading->printerReasons,
              QStringList({QStringLiteral("paused"), QStringLiteral("offline-report")}));
    EXPECT_EQ(reading->printerMessage, QStringLiteral("Paused, by hand"));
    // Text with job columns only and no printer section is rejected as a whole; no partial reading
    // comes back.
    EXPECT_FALSE(CupsJobs::parseReading(QStringLiteral("job-id,job-state\n7,pending\n")));
}

// A tracker on fakes, reading the queue "Desk_4" ("Shipping Desk 4") every 10 ms.
class Tracker : public ::testing::Test {
protected:
    // The 10 ms interval keeps the spin-based waits below short. The bytes written to label.zpl
    // are what the copy checks later expect to read back.
    Tracker() {
        tracker.setPollInterval(10);
        file = folders.writeFile(QStringLiteral("in/label.zpl"), "^XA^XZ");
    }

    // Answers the reading from `first` on with these job lines and the printer's state.
    void answer(int first, const QString& jobLines,
                const QString& printer = QStringLiteral("idle,none,")) {
        // The fake shell returns the given output only for this exact command line. So a reading
        // answers only if the tracker asks ipptool with first=<first> against the Desk_4 queue URI
        // and the job-status.test request under the root folder. The tests start at 1 and move
        // `first` to the id of the job they expect the tracker to ask from next.
        const QString request = QDir(folders.root()).filePath(QStringLiteral("job-status.test"));
        shell.answer(QStringLiteral("ipptool -c -T 10 -d first=%1 %2 %3")
                         .arg(first)
                         .arg(CupsJobs::queueUri(QStringLiteral("Desk_4")), request),
                     QStringLiteral("job-id,job-state,time-at-creation,job-state-reasons,"
                                    "job-printer-state-message,skelvane-submission\n") +
                         jobLines +
                         QStringLiteral("printer-state,printer-state-reasons,printer-state-"
                                        "message\n") +
                         printer + QStringLiteral("\n"));
    }

    // A job of the submission `of` (by default the one follow() hands over next).
    QString line(int id, const char* state, const char* reasons = "none", const char* message = "",
                 const QString& of = {}) const {
        // The creation time is the manual clock's current second. The message is quoted so that
        // commas in it stay in one field. An empty `of` means the submission that the next
        // follow() will hand over.
        return QStringLiteral("%1,%2,%3,%4,\"%5\",%6\n")
            .arg(id)
            .arg(QString::fromLatin1(state))
            .arg(clock.now().toSecsSinceEpoch())
            .arg(QString::fromLatin1(reasons), QString::fromLatin1(message),
                 of.isEmpty() ? submission : of);
    }

    // `announcedLater`: the job's "sent" is told later, by announced().
    int follow(bool announcedLater = false) {
        // The eighth field is the submission identity that the CSV lines carry in their last
        // column; the ninth delays the "sent" announcement until announced().
        const int key = tracker.follow({file,
                                        QStringLiteral("label.zpl"),
                                        QStringLiteral("Desk_4"),
                                        QStringLiteral("Shipping Desk 4"),
                                        QStringLiteral("Dropped"),
                                        false,
                                        {},
                                        submission,
                                        announcedLater});
        // The first follow() gets key 1 and so uses submission-1; the next identity is then
        // submission-2. Every later follow() therefore carries a fresh submission, and lines built
        // after a follow point to the next one.
        submission = QStringLiteral("submission-%1").arg(key + 1);
        return key;
    }

    // Dereferences job(key) without a check, so it is only used with keys that follow() returned.
    State stateOf(int key) const { return tracker.job(key)->state; }

    // Lets the tracker read until the job is in `state`.
    bool reachState(int key, State state) {
        // Spins until the predicate holds or the limit of 3000 runs out, and returns whether the
        // state was reached.
        return spinUntil([&] { return stateOf(key) == state; }, 3000);
    }

    // Members are built in declaration order. settings needs folders and alerts, cups needs shell
    // and folders, and tracker needs all of them, so tracker must stay declared after them.
    TestFolders folders;
    RecordingAlerts alerts;
    RecordingNotifier notifier;
    FakeShellRunner shell;
    // The clock starts at the current UTC time and moves only through advanceMs. Job ages and
    // report windows therefore change only when a test says so.
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    SettingsStore settings{folders.supportFolder(), alerts};
    CupsJobs cups{shell, folders.root()};
    // The tracker keeps its job copies in a "Jobs" folder under the test root.
    JobTracker tracker{cups,     shell, notifier,
                       settings, clock, QDir(folders.root()).filePath(QStringLiteral("Jobs"))};
    QString file;
    QString submission = QStringLiteral("submission-1");
};

// Job 3 is completed and has no submission, so only job 4 of this submission is picked up. The
// next answer is registered from first=4.
TEST_F(Tracker, findsTheJobFollowsItToPrintedAndThenAsksNothing) {
    answer(1, QStringLiteral("3,completed,1,none,,\n") + line(4, "pending"));
    const int key = follow();
    ASSERT_TRUE(spinUntil([&] { return tracker.job(key)->id == 4; }, 3000));
    EXPECT_EQ(stateOf(key), State::Queued);
    EXPECT_EQ(tracker.statusOfId(4), (std::pair{QStringLiteral("pending"), QString()}));
    answer(4, line(4, "completed"));
    ASSERT_TRUE(reachState(key, State::Printed));
    EXPECT_EQ(tracker.statusOfId(4), (std::pair{QStringLiteral("completed"), QString()}));
    // Once the job is Printed, nothing is followed any more. The readings counter then stays the
    // same over 200 ms, which shows the polling stopped. A normal print produces neither a
    // notification nor an alert.
    EXPECT_FALSE(tracker.isFollowing());
    const qint64 readings = tracker.readingsStarted();
    spinFor(200);
    EXPECT_EQ(tracker.readingsStarted(), readings);
    EXPECT_TRUE(notifier.take().isEmpty());
    EXPECT_TRUE(alerts.take().isEmpty());
}

// The job stays Queued while the clock stands still, even across many readings. Only advancing the
// manual clock by exactly 10 000 ms makes it Waiting, which matches the 10000 threshold in the
// classify table.
TEST_F(Tracker, unreachablePrinterIsToldOnceAfterTenSecondsAndItsReturnOnce) {
    answer(1, line(5, "processing", "job-printing", kUnreachable),
           QStringLiteral("processing,none,\"%1\"").arg(QString::fromLatin1(kUnreachable)));
    const int key = follow();
    ASSERT_TRUE(spinUntil([&] { return tracker.job(key)->id == 5; }, 3000));
    // From here on, the readings are asked from the found job's id 5.
    answer(5, line(5, "processing", "job-printing", kUnreachable),
           QStringLiteral("processing,none,\"%1\"").arg(QString::fromLatin1(kUnreachable)));
    spinFor(100);
    EXPECT_EQ(stateOf(key), State::Queued);
    EXPECT_TRUE(notifier.take().isEmpty());
    clock.advanceMs(10'000);
    ASSERT_TRUE(reachState(key, State::Waiting));
    EXPECT_TRUE(tracker.hasStuckJob());
    EXPECT_EQ(tracker.job(key)->stateText(),
              QStringLiteral("Waiting: The printer 'Shipping Desk 4' cannot be reached"));
    // Many more readings, no more notifications.
    const qint64 readings = tracker.readingsStarted();
    // Ten more readings pass before the notifications are taken, so exactly one notification here
    // shows the waiting is told once. The format is "reason | file on 'printer'", then a line with
    // the plain words.
    ASSERT_TRUE(spinUntil([&] { return tracker.readingsStarted() >= readings + 10; }));
    EXPECT_EQ(notifier.take(), QStringList{QStringLiteral(
                                   "The printer 'Shipping Desk 4' cannot be reached | label.zpl "
                                   "on 'Shipping Desk 4'\nThe printer does not answer.")});
    // When the job completes after waiting, one more notification tells of its return. After that,
    // the tracker no longer reports a stuck job.
    answer(5, line(5, "completed"));
    ASSERT_TRUE(reachState(key, State::Printed));
    spinFor(100);
    EXPECT_EQ(notifier.take(),
              QStringList{QStringLiteral("The printer 'Shipping Desk 4' printed the waiting job | "
                                         "label.zpl on 'Shipping Desk 4'")});
    EXPECT_FALSE(tracker.hasStuckJob());
}

// The printer row means state stopped, reason paused, message Paused. The queue is told at once,
// with no clock advance, and its message follows on the notification's second line.
TEST_F(Tracker, stoppedQueueIsToldAtOnceAndOfferedForResuming) {
    answer(1, line(6, "pending"), QStringLiteral("stopped,paused,Paused"));
    const int key = follow();
    ASSERT_TRUE(reachState(key, State::Waiting));
    EXPECT_EQ(tracker.stoppedQueues(), QStringList{QStringLiteral("Desk_4")});
    EXPECT_EQ(tracker.statusOfId(6),
              (std::pair{QStringLiteral("stopped"), QStringLiteral("The queue is stopped")}));
    EXPECT_EQ(notifier.take(), QStringList{QStringLiteral("The queue is stopped | label.zpl on "
                                                          "'Shipping Desk 4'\nPaused")});
    // Earlier commands are cleared so that value(0) is the command that resume() itself ran.
    shell.takeCommandLines();
    tracker.resume(QStringLiteral("Desk_4"));
    EXPECT_EQ(shell.takeCommandLines().value(0), QStringLiteral("cupsenable Desk_4"));
}

// Because of follow(true), the job's failure is known but not told. The notification comes with
// the first announced() call for this key, and a second call tells nothing again.
TEST_F(Tracker, problemOfAJobWhoseSentIsStillToComeWaitsForIt) {
    answer(1, line(6, "aborted", "document-format-error",
                   "/usr/lib/cups/filter/rastertolabel failed"));
    const int key = follow(true);
    ASSERT_TRUE(reachState(key, State::Failed));
    spinFor(50);
    EXPECT_TRUE(notifier.take().isEmpty());
    tracker.announced({key});
    EXPECT_EQ(notifier.take(),
              QStringList{QStringLiteral("The file could not be converted | label.zpl on 'Shipping "
                                         "Desk 4'\nCUPS could not convert the file for this "
                                         "printer.")});
    // Recent Jobs keeps CUPS's own words.
    EXPECT_EQ(tracker.job(key)->cupsMessage,
              QStringLiteral("/usr/lib/cups/filter/rastertolabel failed"));
    tracker.announced({key});
    EXPECT_TRUE(notifier.take().isEmpty());
}

// With "showJobProblems" set to "False", the job still becomes Failed, but no notification is
// produced.
TEST_F(Tracker, jobProblemsAreNotToldWhenSwitchedOff) {
    settings.setValue(QStringLiteral("showJobProblems"), QStringLiteral("False"));
    answer(1, line(6, "aborted", "document-format-error"));
    const int key = follow();
    ASSERT_TRUE(reachState(key, State::Failed));
    spinFor(50);
    EXPECT_TRUE(notifier.take().isEmpty());
}

// Builds a report with only its state set; every other member keeps its default value.
PrinterCondition reported(PrinterCondition::State state) {
    PrinterCondition condition;
    condition.state = state;
    return condition;
}

// The same queue name the fixture's jobs use, so reports for it reach those jobs.
const QString Desk = QStringLiteral("Desk_4");

// CUPS said completed, but the printer reports a problem right after: the labels wait in it
// until it is ready again, and then they come out.
TEST_F(Tracker, jobCompletedBeforeAPrinterProblemIsDeliveredUntilThePrinterIsReady) {
    answer(1, line(4, "completed"));
    const int key = follow();
    ASSERT_TRUE(reachState(key, State::Printed));
    EXPECT_EQ(tracker.job(key)->stateText(), QStringLiteral("Printed"));
    int changes = 0;
    QObject::connect(&tracker, &JobTracker::changed, [&changes] { ++changes; });
    const struct {
        PrinterCondition::State state;
        QString text;   // in Recent Jobs
        QString reason; // in JobStatus, beside "completed"
    } steps[] = {
        {PrinterCondition::State::PaperOut,
         QStringLiteral("Delivered \u2014 printer reports: out of paper"),
         QStringLiteral("Delivered \u2014 printer reports: out of paper")},
        {PrinterCondition::State::HeadOpen,
         QStringLiteral("Delivered \u2014 printer reports: print head open"),
         QStringLiteral("Delivered \u2014 printer reports: print head open")},
        // No answer says nothing about the labels.
        {PrinterCondition::State::Unknown,
         QStringLiteral("Delivered \u2014 printer reports: print head open"),
         QStringLiteral("Delivered \u2014 printer reports: print head open")},
        {PrinterCondition::State::Ready, QStringLiteral("Printed"), QString()},
        // A later problem is not this job's: its labels came out.
        {PrinterCondition::State::Paused, QStringLiteral("Printed"), QString()},
    };
    // Each report changes both the job's text in Recent Jobs and the reason that statusOfId gives
    // beside "completed".
    for (const auto& step : steps) {
        tracker.notePrinterCondition(Desk, reported(step.state));
        EXPECT_EQ(tracker.job(key)->stateText(), step.text) << int(step.state);
        EXPECT_EQ(tracker.statusOfId(4), (std::pair{QStringLiteral("completed"), step.reason}))
            << int(step.state);
    }
    // Three emissions: PaperOut, HeadOpen and Ready each change something. Unknown keeps the
    // previous problem, and Paused comes after Ready, so neither of them emits.
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(notifier.take().isEmpty());
    EXPECT_FALSE(tracker.hasStuckJob());
}

// A report concerns a completed job only when no Ready report came after it and the report arrives
// within ReportAfterCompletionMs of its completion.
TEST_F(Tracker, printerReportConcernsOnlyJobsCompletedJustBefore) {
    // Completed, and the printer said ready after it: a problem later is not the job's.
    answer(1, line(4, "completed"));
    const int reportedReady = follow();
    ASSERT_TRUE(reachState(reportedReady, State::Printed));
    tracker.notePrinterCondition(Desk, reported(PrinterCondition::State::Ready));
    // Completed long before the printer's next report.
    answer(5, line(5, "completed"));
    const int longAgo = follow();
    ASSERT_TRUE(reachState(longAgo, State::Printed));
    // One millisecond past the window, so this PaperOut report is too late for either job.
    clock.advanceMs(JobTracker::ReportAfterCompletionMs + 1);
    tracker.notePrinterCondition(Desk, reported(PrinterCondition::State::PaperOut));
    EXPECT_EQ(tracker.job(reportedReady)->stateText(), QStringLiteral("Printed"));
    EXPECT_EQ(tracker.job(longAgo)->stateText(), QStringLiteral("Printed"));

    // Completed while the printer is known to be out of paper: delivered at once. One still
    // waiting for CUPS hears of the printer's problem in its reason.
    const QString first = submission;
    const int held = follow();
    const QString second = submission;
    const int waiting = follow();
    answer(6, line(6, "completed", "none", "", first) + line(7, "pending", "none", "", second));
    ASSERT_TRUE(reachState(held, State::Printed));
    ASSERT_TRUE(spinUntil([&] { return tracker.job(waiting)->id == 7; }, 3000));
    // The printer is already known to be out of paper, so the newly completed job is shown as
    // Delivered at once, without a new report.
    EXPECT_EQ(tracker.job(held)->stateText(),
              QStringLiteral("Delivered \u2014 printer reports: out of paper"));
    // The still-pending job carries the printer's problem as its reason, worded with the display
    // name.
    EXPECT_EQ(tracker.statusOfId(7),
              (std::pair{QStringLiteral("pending"),
                         QStringLiteral("'Shipping Desk 4' is out of paper")}));
    // Another queue's report leaves them alone.
    tracker.notePrinterCondition(QStringLiteral("Back_Room"),
                                 reported(PrinterCondition::State::Ready));
    EXPECT_EQ(tracker.statusOfId(6),
              (std::pair{QStringLiteral("completed"),
                         QStringLiteral("Delivered \u2014 printer reports: out of paper")}));
    // A Ready from Desk_4 clears both the delivered job's reason and the pending job's reason.
    tracker.notePrinterCondition(Desk, reported(PrinterCondition::State::Ready));
    EXPECT_EQ(tracker.statusOfId(6), (std::pair{QStringLiteral("completed"), QString()}));
    EXPECT_EQ(tracker.statusOfId(7), (std::pair{QStringLiteral("pending"), QString()}));
}

// The only job listed carries submission-0, so it does not match this follow's submission-1 and is
// not taken.
TEST_F(Tracker, jobCupsDoesNotShowIsNotFollowedAndWaitersHearAtOnce) {
    // The previous file's job, of the same name and second: not this submission's.
    answer(1, line(2, "completed", "none", "", QStringLiteral("submission-0")));
    const int key = follow();
    bool known = false;
    // The callback fires once the tracker has settled whether it found the job, even when it found
    // none.
    tracker.whenKnown({key}, nullptr, [&known] { known = true; });
    ASSERT_TRUE(spinUntil([&] { return known; }, 3000));
    // An id of 0 means no job was found; statusOfId(2) shows that the unmatched job was not taken
    // up either.
    EXPECT_EQ(tracker.job(key)->id, 0);
    EXPECT_FALSE(tracker.isFollowing());
    EXPECT_FALSE(tracker.statusOfId(2));
}

// ipptool missing or CUPS gone: the job cannot be found, and a web reply waiting for its id is
// answered after a few readings rather than never.
TEST_F(Tracker, jobThatCupsCannotBeAskedAboutIsGivenUpAfterAFewReadings) {
    const int key = follow();
    bool known = false;
    tracker.whenKnown({key}, nullptr, [&known] { known = true; });
    ASSERT_TRUE(spinUntil([&] { return known; }, 3000));
    EXPECT_EQ(tracker.readingsStarted(), JobTracker::MaxFailedReadings);
    EXPECT_EQ(tracker.job(key)->id, 0);
    EXPECT_FALSE(tracker.isFollowing());
    spinFor(100);
    EXPECT_EQ(tracker.readingsStarted(), JobTracker::MaxFailedReadings);
}

// The source file is removed before cancelling, so printing again can only come from the tracker's
// own copy.
TEST_F(Tracker, cancelledJobCanBePrintedAgainFromItsCopyAfterTheFileIsGone) {
    answer(1, line(8, "pending"));
    const int key = follow();
    ASSERT_TRUE(spinUntil([&] { return tracker.job(key)->id == 8; }, 3000));
    ASSERT_TRUE(tracker.job(key)->canCancel());
    QFile::remove(file);
    shell.takeCommandLines();
    // cancel() runs "cancel" with CUPS's job id, not with the tracker's key.
    tracker.cancel(key);
    EXPECT_EQ(shell.takeCommandLines().value(0), QStringLiteral("cancel 8"));
    answer(8, line(8, "canceled"));
    ASSERT_TRUE(reachState(key, State::Cancelled));
    // The copy keeps the file's name and its exact bytes.
    const QString copy = tracker.job(key)->copy;
    EXPECT_EQ(readAll(copy), QByteArray("^XA^XZ"));
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("label.zpl"));
    shell.takeCommandLines();
    // Exactly one command: lpr to the queue with -l, a new skelvane-submission option, -T with the
    // file's name, and the copy's path last. The old identity submission-1 does not appear in it,
    // so the reprint can match a new job of its own.
    EXPECT_TRUE(tracker.printAgain(key));
    // Again under the file's name, with an identity of its own that finds its own job.
    ASSERT_EQ(shell.commands().size(), 1);
    const QString printed = shell.commands().constFirst().join(QLatin1Char(' '));
    EXPECT_TRUE(printed.startsWith(QStringLiteral("lpr -P Desk_4 -l -o skelvane-submission=")));
    EXPECT_TRUE(printed.endsWith(QStringLiteral(" -T label.zpl ") + copy));
    EXPECT_FALSE(printed.contains(QStringLiteral("submission-1")));
    // The reprint becomes a second entry in Recent Jobs, and that entry is listed first.
    ASSERT_TRUE(spinUntil([&] { return tracker.recent().size() == 2; }, 3000));
    EXPECT_EQ(tracker.recent().constFirst().file, QStringLiteral("label.zpl"));
}

// Two files of one name handed over one after the other, beside the previous file's job of that
// name made a moment before: each finds the job of its own submission, whatever the ids' order.
TEST_F(Tracker, sameNamedFilesEachFindTheJobOfTheirOwnSubmission) {
    const QString first = submission;
    const int a = follow();
    const QString second = submission;
    const int b = follow();
    answer(1, line(9, "completed", "none", "", QStringLiteral("previous")) +
                  line(10, "pending", "none", "", second) + line(11, "pending", "none", "", first));
    ASSERT_TRUE(spinUntil([&] { return tracker.job(a)->id > 0 && tracker.job(b)->id > 0; }, 3000));
    EXPECT_EQ(tracker.job(a)->id, 11);
    EXPECT_EQ(tracker.job(b)->id, 10);
    EXPECT_FALSE(tracker.statusOfId(9));
}

// Each round answers from the job's own id, so every reading shows only that round's job.
TEST_F(Tracker, keepsTheLastTenJobsAndTheirCopiesOnly) {
    for (int i = 0; i < 12; ++i) {
        answer(1 + i, line(1 + i, "completed"));
        const int key = follow();
        ASSERT_TRUE(reachState(key, State::Printed)) << i;
    }
    // Only ten entries are kept, newest first: ids 12 down to 3. The copy folder likewise holds
    // ten folders.
    const QList<TrackedJob> recent = tracker.recent();
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.constFirst().id, 12);
    EXPECT_EQ(recent.constLast().id, 3);
    EXPECT_EQ(QDir(QDir(folders.root()).filePath(QStringLiteral("Jobs")))
                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                  .size(),
              10);
    // Job 1 has left Recent Jobs, but its status is still answered.
    EXPECT_TRUE(tracker.statusOfId(1)); // the run's ids are still answered
}

// A station tells the end of each of its jobs: when more than the recent ones end in one
// reading, each is still told as it ends, before the oldest give way.
TEST_F(Tracker, everyJobThatEndsIsToldEvenWhenMoreThanTheRecentOnesEndAtOnce) {
    // All twelve requests are handed over first, and then one reading lists all twelve as
    // completed.
    QString lines;
    QList<int> keys;
    for (int i = 0; i < 12; ++i) {
        lines += line(1 + i, "completed");
        keys.append(follow());
    }
    answer(1, lines);
    QList<int> printed;
    // Records every key whose job change reports Printed, in the order the changes arrive.
    QObject::connect(&tracker, &JobTracker::jobChanged, [&printed](const TrackedJob& job) {
        if (job.state == State::Printed)
            printed.append(job.key);
    });
    ASSERT_TRUE(spinUntil([&] { return !tracker.isFollowing(); }, 3000));
    // Each key is told, and in the order they were handed over, even though only ten are kept
    // afterwards.
    EXPECT_EQ(printed, keys);
    EXPECT_EQ(tracker.recent().size(), 10);
}

// The job copy folder lies in the support folder, where anyone may have put a link or files: a
// link there is replaced, never followed, and only this program's own numbered copies go.
TEST(JobCopies, linkIsNotFollowedAndOnlyOwnCopiesAreRemoved) {
    // elsewhere holds keep.txt and a numbered folder 3 containing one label.zpl, which looks just
    // like a copy. Jobs holds one real copy in folder 1, a notes file, folder 2 with two files,
    // folder 4 with a subfolder, and entry 5, a link to elsewhere.
    TestFolders folders;
    const QString jobs = QDir(folders.root()).filePath(QStringLiteral("support/Jobs"));
    const QString elsewhere = QDir(folders.root()).filePath(QStringLiteral("elsewhere"));
    folders.writeFile(QStringLiteral("elsewhere/keep.txt"), "mine");
    folders.writeFile(QStringLiteral("elsewhere/3/label.zpl"), "not a copy of this program");
    // Left by an earlier run: its copies go; what it did not make stays.
    folders.writeFile(QStringLiteral("support/Jobs/1/label.zpl"), "^XA^XZ");
    folders.writeFile(QStringLiteral("support/Jobs/notes.txt"), "mine");
    folders.writeFile(QStringLiteral("support/Jobs/2/a.zpl"), "two files: not one copy");
    folders.writeFile(QStringLiteral("support/Jobs/2/b.zpl"), "two files: not one copy");
    folders.writeFile(QStringLiteral("support/Jobs/4/sub/c.zpl"), "a folder inside");
    ASSERT_TRUE(QFile::link(elsewhere, QDir(jobs).filePath(QStringLiteral("5"))));
    const QString file = folders.writeFile(QStringLiteral("in/label.zpl"), "^XA^XZ");

    // QDir::System also lists links whose target is missing, so every link in a folder counts as
    // an entry.
    const auto entries = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    };
    // Builds a whole tracker on its own fresh members, sharing only the folders and the copy
    // folder. It follows one file and returns the copy's path when the key is 1, otherwise an
    // empty string. The tracker is destroyed when the lambda returns.
    const auto make = [&] {
        RecordingAlerts alerts;
        RecordingNotifier notifier;
        FakeShellRunner shell;
        ManualClock clock{QDateTime::currentDateTimeUtc()};
        SettingsStore settings{folders.supportFolder(), alerts};
        CupsJobs cups{shell, folders.root()};
        JobTracker tracker{cups, shell, notifier, settings, clock, jobs};
        return tracker.follow({file,
                               QStringLiteral("label.zpl"),
                               QStringLiteral("Desk_4"),
                               QStringLiteral("Desk 4"),
                               QStringLiteral("Dropped"),
                               false,
                               {},
                               QStringLiteral("submission-1")}) == 1
                   ? tracker.job(1)->copy
                   : QString();
    };
    // The key is 1, so the copy goes into folder 1 and replaces the earlier run's copy there.
    EXPECT_EQ(make(), QDir(jobs).filePath(QStringLiteral("1/label.zpl")));
    // Folders 2 and 4, entry 5 and notes.txt remain, since they are not single-file numbered
    // copies. elsewhere is unchanged, so nothing was removed through link 5.
    EXPECT_EQ(entries(jobs),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                           QStringLiteral("5"), QStringLiteral("notes.txt")}));
    EXPECT_EQ(entries(QDir(jobs).filePath(QStringLiteral("2"))).size(), 2);
    EXPECT_EQ(entries(elsewhere), (QStringList{QStringLiteral("3"), QStringLiteral("keep.txt")}));

    // The folder itself a link to another folder: that folder stays as it is.
    ASSERT_TRUE(QDir(jobs).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, jobs));
    // The tracker makes a real folder in place of the link and writes its copy there. elsewhere
    // keeps only its own two entries, and its 3/label.zpl is left with its original text.
    const QString copy = make();
    EXPECT_EQ(copy, QDir(jobs).filePath(QStringLiteral("1/label.zpl")));
    EXPECT_FALSE(QFileInfo(jobs).isSymLink());
    EXPECT_EQ(readAll(copy), QByteArray("^XA^XZ"));
    EXPECT_EQ(entries(elsewhere), (QStringList{QStringLiteral("3"), QStringLiteral("keep.txt")}));
    EXPECT_EQ(readAll(QDir(elsewhere).filePath(QStringLiteral("3/label.zpl"))),
              QByteArray("not a copy of this program"));
}

} // namespace
