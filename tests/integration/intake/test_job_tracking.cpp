// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs followed through the private CUPS server after the hand-over: a printer that refuses
// connections and comes back, a stopped queue, a PDF that is not one, cancelling and printing
// again from the recent jobs, and no reading of CUPS while no job is open.
#include "intake/IntakeFixture.h"
#include "platform/ShellQuote.h"
#include "printing/JobTracker.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

class JobTracking : public ::testing::Test {
protected:
    void SetUp() override {
        SKELVANE_REQUIRE_CUPS();
        rig = std::make_unique<IntakeRig>(QStringLiteral("Tracked Desk"));
        ASSERT_TRUE(rig->queue.ok());
        rig->app.set(QStringLiteral("IgnorePDFs"), false);
    }

    JobTracker& tracker() { return rig->application().jobTracker(); }

    // Drops a file on the app and waits until the tracker has found its job; returns its key.
    int print(const QString& name, const QByteArray& bytes) {
        const QString path = writeOldFile(rig->path(name), bytes);
        int key = 0;
        rig->app.queue().enqueue(
            {FileItem(path), PrintOrigin::Dropped, std::nullopt,
             [&key](const DispatchResult& result) { key = result.jobs.value(0); }});
        EXPECT_TRUE(spinUntil([&] { return key > 0 && tracker().job(key)->id > 0; }, 15000));
        return key;
    }

    TrackedJob job(int key) { return *tracker().job(key); }

    bool reach(int key, TrackedJob::State state, int timeoutMs) {
        return spinUntil([&] { return job(key).state == state; }, timeoutMs);
    }

    std::unique_ptr<IntakeRig> rig;
};

// The time is the behaviour: told once the job has waited UnreachableAfterMs, not before, and the
// ceiling is several times that.
TEST_F(JobTracking, unreachablePrinterIsToldAfterTenSecondsAndThePrintFollowsItsReturn) {
    rig->queue.printer().refuseConnections();
    QElapsedTimer sent;
    sent.start();
    const int key = print(QStringLiteral("parcel.zpl"), zpl("parcel"));
    const QString problem =
        QStringLiteral("The printer '%1' cannot be reached").arg(rig->queue.description());
    QStringList told;
    ASSERT_TRUE(spinUntil(
        [&] {
            told += rig->app.notifier().take();
            return !told.isEmpty();
        },
        4 * JobTracker::UnreachableAfterMs));
    // CUPS keeps job times in whole seconds.
    EXPECT_GE(sent.elapsed(), JobTracker::UnreachableAfterMs - 1000);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(problem + QStringLiteral(" | parcel.zpl on '")))
        << told[0].toStdString();
    EXPECT_EQ(job(key).stateText(), QStringLiteral("Waiting: ") + problem);
    EXPECT_TRUE(tracker().hasStuckJob());

    ASSERT_TRUE(rig->queue.printer().listenAgain());
    ASSERT_TRUE(reach(key, TrackedJob::State::Printed, 60000))
        << job(key).stateText().toStdString();
    EXPECT_EQ(job(key).stateText(), QStringLiteral("Printed"));
    EXPECT_EQ(rig->queue.job(0), zpl("parcel"));
    QStringList back;
    ASSERT_TRUE(spinUntil(
        [&] {
            back += rig->app.notifier().take();
            return !back.isEmpty();
        },
        30000));
    QCoreApplication::processEvents();
    back += rig->app.notifier().take();
    ASSERT_EQ(back.size(), 1);
    EXPECT_TRUE(back[0].contains(QStringLiteral("printed the waiting job")))
        << back[0].toStdString();
    EXPECT_FALSE(tracker().hasStuckJob());
}

TEST_F(JobTracking, stoppedQueueWaitsIsOfferedForResumingAndPrintsOnceResumed) {
    rig->queue.setEnabled(false);
    const int key = print(QStringLiteral("held.zpl"), zpl("held"));
    ASSERT_TRUE(reach(key, TrackedJob::State::Waiting, 30000));
    EXPECT_EQ(job(key).stateText(), QStringLiteral("Waiting: The queue is stopped"));
    EXPECT_EQ(tracker().statusOfId(job(key).id)->first, QStringLiteral("stopped"));
    EXPECT_EQ(tracker().stoppedQueues(), QStringList{rig->queue.queue()});
    tracker().resume(rig->queue.queue());
    ASSERT_TRUE(reach(key, TrackedJob::State::Printed, 60000));
    EXPECT_EQ(rig->queue.job(0), zpl("held"));
    EXPECT_TRUE(tracker().stoppedQueues().isEmpty());
    EXPECT_EQ(rig->app.alerts().take(), QStringList());
}

// ipptool refuses a whole reply in which any job's name holds a control character: here another
// program's job on the same queue, and a file of ours whose name holds a line feed and tabs. Job
// tracking does not ask for names, and finds and follows its jobs all the same.
TEST_F(JobTracking, jobNamesWithControlCharactersHideNoJobOfOurs) {
    rig->queue.setEnabled(false);
    const QString other = writeOldFile(rig->path(QStringLiteral("other.txt")), zpl("other"));
    ASSERT_EQ(Rig::run(QStringLiteral("lp -d %1 -t \"$(printf 'a\\001b')\" %2")
                           .arg(Shell::quote(rig->queue.queue()), Shell::quote(other))),
              0);
    const int odd = print(QStringLiteral("odd\n\tname\t.zpl"), zpl("odd"));
    const int plain = print(QStringLiteral("plain.zpl"), zpl("plain"));
    ASSERT_GT(job(odd).id, 0);
    ASSERT_GT(job(plain).id, 0);
    ASSERT_TRUE(reach(plain, TrackedJob::State::Waiting, 10000));
    EXPECT_EQ(tracker().statusOfId(job(odd).id)->first, QStringLiteral("stopped"));
    rig->queue.setEnabled(true);
    EXPECT_TRUE(reach(odd, TrackedJob::State::Printed, 20000))
        << job(odd).stateText().toStdString();
    EXPECT_TRUE(reach(plain, TrackedJob::State::Printed, 20000));
    EXPECT_EQ(tracker().statusOfId(job(plain).id)->first, QStringLiteral("completed"));
}

TEST_F(JobTracking, pdfThatIsNotOneFailsWithAReason) {
    const int key = print(QStringLiteral("broken.pdf"), "%PDF-1.4\nnot really a document\n");
    ASSERT_TRUE(reach(key, TrackedJob::State::Failed, 30000)) << job(key).stateText().toStdString();
    EXPECT_EQ(job(key).stateText(), QStringLiteral("Failed: The file could not be converted"));
    EXPECT_TRUE(job(key).canPrintAgain());
    QStringList told;
    ASSERT_TRUE(spinUntil(
        [&] {
            told += rig->app.notifier().take();
            return !told.isEmpty();
        },
        30000));
    QCoreApplication::processEvents();
    told += rig->app.notifier().take();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("The file could not be converted | broken.pdf")))
        << told[0].toStdString();
    // Done with: it is no longer read.
    ASSERT_TRUE(spinUntil([&] { return !tracker().isFollowing(); }, 30000));
}

TEST_F(JobTracking, waitingJobIsCancelledAndPrintedAgainFromTheKeptCopy) {
    rig->queue.setEnabled(false);
    const int key = print(QStringLiteral("again.zpl"), zpl("again"));
    ASSERT_TRUE(job(key).canCancel());
    tracker().cancel(key);
    ASSERT_TRUE(reach(key, TrackedJob::State::Cancelled, 30000));
    EXPECT_EQ(tracker().recent().constFirst().stateText(), QStringLiteral("Cancelled"));
    rig->queue.setEnabled(true);
    // The dropped file may be gone: the copy is what was sent.
    QFile::remove(rig->path(QStringLiteral("again.zpl")));
    ASSERT_TRUE(tracker().printAgain(key));
    ASSERT_TRUE(spinUntil([&] { return tracker().recent().constFirst().key != key; }, 10000));
    const TrackedJob again = tracker().recent().constFirst();
    EXPECT_NE(again.key, key);
    ASSERT_TRUE(rig->queue.waitForJobs(1));
    EXPECT_EQ(rig->queue.job(0), zpl("again"));
    ASSERT_TRUE(
        spinUntil([&] { return job(again.key).state == TrackedJob::State::Printed; }, 60000));
    ASSERT_TRUE(rig->queue.waitUntilSettled());
    EXPECT_EQ(rig->queue.jobCount(), 1);
}

TEST_F(JobTracking, nothingIsReadWhileNoJobIsOpen) {
    const int key = print(QStringLiteral("quick.zpl"), zpl("quick"));
    ASSERT_TRUE(reach(key, TrackedJob::State::Printed, 60000));
    const qint64 readings = tracker().readingsStarted();
    // Readings come every 20 ms now: forty intervals without one are no accident.
    tracker().setPollInterval(20);
    spinFor(40 * 20);
    EXPECT_EQ(tracker().readingsStarted(), readings);
    EXPECT_FALSE(tracker().isFollowing());
}

} // namespace
