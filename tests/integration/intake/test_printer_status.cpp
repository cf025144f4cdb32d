// SPDX-License-Identifier: GPL-3.0-or-later
// The printer's own status end to end: the private CUPS server, a queue on our PPD whose raw
// printer on loopback answers ~HS and ~HQES from the state a test sets, the application with its
// web service, and a real HTTP client asking /PrinterStatus as a web page would.
#include "intake/IntakeFixture.h"
#include "printing/JobTracker.h"
#include "support/WebTestSupport.h"
#include "web/HttpServer.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace WebTest;

namespace {

const QString Token = QStringLiteral("Status-Token-51c2");

class PrinterStatusEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        SKELVANE_REQUIRE_CUPS();
        // Test processes share one CUPS server: the description is this process's own.
        const QString description =
            QStringLiteral("Status Desk ") + QString::number(QCoreApplication::applicationPid());
        queue = std::make_unique<Rig::LabelQueue>(QStringLiteral("StatusDesk"), description);
        ASSERT_TRUE(queue->ok());
        QObject::connect(&queue->printer(), &PrinterListener::connectionOpened,
                         [this] { ++connectionsOpened; });
        ASSERT_TRUE(saveWebServiceSettings(folders.supportFolder(), Token,
                                           {{QStringLiteral("SelectedPrinter"), description}}));
        app = std::make_unique<TestApp>(folders.supportFolder());
        ASSERT_TRUE(app->startUntilReady());
        ASSERT_TRUE(app->catalog().contains(description));
        server = app->app().webServer();
        ASSERT_TRUE(server && server->isListening());
    }
    void TearDown() override {
        if (app) {
            EXPECT_EQ(app->alerts().take(), QStringList());
        }
        app.reset();
        queue.reset();
    }

    JobTracker& tracker() { return app->app().jobTracker(); }
    PrinterStatusMonitor& monitor() { return app->app().printerStatus(); }
    TrackedJob job(int key) { return *tracker().job(key); }

    // Drops a ZPL file on the app and waits until its job is known to CUPS; returns its key.
    int print(const QString& name, const QByteArray& bytes) {
        const QString path = writeOldFile(QDir(folders.root()).filePath(name), bytes);
        int key = 0;
        app->queue().enqueue(
            {FileItem(path), PrintOrigin::Dropped, std::nullopt,
             [&key](const DispatchResult& result) { key = result.jobs.value(0); }});
        EXPECT_TRUE(spinUntil([&] { return key > 0 && tracker().job(key)->id > 0; }, 30000));
        return key;
    }

    // The notifications about this printer itself (its problems and its return), as
    // "TITLE | BODY"; those about jobs name it only in their body.
    QStringList printerNotices() {
        told += app->notifier().take();
        const QString prefix = QStringLiteral("'%1' ").arg(queue->description());
        QStringList about;
        for (const QString& notice : std::as_const(told)) {
            if (notice.startsWith(prefix))
                about.append(notice);
        }
        return about;
    }

    // GET /PrinterStatus for our printer with the token, as a client calls it.
    QJsonObject webStatus() {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/PrinterStatus?Printer=%2")
                     .arg(server->serverPort())
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(queue->description())))));
        request.setRawHeader("Auth-Token", Token.toUtf8());
        QNetworkReply* reply = network.get(request);
        EXPECT_TRUE(spinUntil([reply] { return reply->isFinished(); }, 30000));
        const QByteArray answer = reply->readAll();
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << qPrintable(reply->errorString());
        reply->deleteLater();
        const QJsonObject object = json(answer).object();
        EXPECT_EQ(object[QStringLiteral("Status")].toString(), QStringLiteral("Success"))
            << answer.constData();
        return object;
    }

    // Whether the monitor has nothing under way for our printer: no ask, no timer.
    bool monitorAtRest() { return !monitor().isAsking(queue->queue()) && !monitor().isTicking(); }

    TestFolders folders;
    std::unique_ptr<Rig::LabelQueue> queue;
    std::unique_ptr<TestApp> app;
    HttpServer* server = nullptr;
    QNetworkAccessManager network;
    QStringList told;
    int connectionsOpened = 0;
};

struct ProblemCase {
    const char* name;
    VirtualPrinter::State state;
    const char* stateName;  // PrinterStatus's State
    const char* sentence;   // the notification, after the quoted printer
    const char* reportText; // the job's "Delivered — printer reports: ..."
};

// Test names show the row's name rather than its bytes.
void PrintTo(const ProblemCase& row, std::ostream* out) {
    *out << row.name;
}

class PrinterProblem : public PrinterStatusEndToEnd,
                       public ::testing::WithParamInterface<ProblemCase> {};

// A problem set before printing is told within 10 s of the print, on the job and to web pages;
// once the printer is ready the label comes out whole and the return is told exactly once.
TEST_P(PrinterProblem, isToldAndTheLabelComesOutOnceReady) {
    const ProblemCase& problem = GetParam();
    queue->printer().setState(problem.state);
    const QString description = queue->description();
    const QByteArray label = zpl("status " + QByteArray(problem.name));
    const QString expected =
        QStringLiteral("'%1' %2 | ").arg(description, QString::fromUtf8(problem.sentence));

    QElapsedTimer sent;
    sent.start();
    const int key = print(QStringLiteral("label.zpl"), label);
    // The requirement's own figure: the user is told within 10 s of printing.
    ASSERT_TRUE(spinUntil([&] { return printerNotices().contains(expected); },
                          int(qMax<qint64>(0, 10'000 - sent.elapsed()))))
        << printerNotices().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(printerNotices(), QStringList{expected});
    ASSERT_TRUE(spinUntil([&] { return job(key).state == TrackedJob::State::Printed; }, 30000))
        << job(key).stateText().toStdString();
    EXPECT_EQ(job(key).stateText(), QStringLiteral("Delivered \u2014 printer reports: ") +
                                        QString::fromUtf8(problem.reportText));
    EXPECT_EQ(webStatus()[QStringLiteral("State")].toString(),
              QString::fromUtf8(problem.stateName));
    EXPECT_EQ(queue->printer().jobCount(), 0);
    EXPECT_EQ(queue->printer().waitingCount(), 1);

    // Ready: the waiting label prints, and the app learns it by asking while the problem shows.
    queue->printer().setState(VirtualPrinter::State::Ready);
    ASSERT_TRUE(spinUntil([&] { return queue->printer().jobCount() == 1; }, 10000));
    EXPECT_EQ(queue->printer().jobs().value(0), label);
    const QString back = QStringLiteral("'%1' is ready again | ").arg(description);
    ASSERT_TRUE(spinUntil([&] { return printerNotices().contains(back); },
                          4 * int(PrinterStatusMonitor::IntervalMs)))
        << printerNotices().join(QLatin1Char('\n')).toStdString();
    // With nothing left to watch the monitor rests: no further ask can tell anything again.
    ASSERT_TRUE(spinUntil([&] { return monitorAtRest(); }, 30000));
    EXPECT_EQ(webStatus()[QStringLiteral("State")].toString(), QStringLiteral("ready"));
    QCoreApplication::processEvents();
    EXPECT_EQ(printerNotices(), (QStringList{expected, back}));
    EXPECT_EQ(app->app().printerCondition(queue->queue()).state, PrinterCondition::State::Ready);
}

INSTANTIATE_TEST_SUITE_P(
    States, PrinterProblem,
    ::testing::Values(ProblemCase{"paperOut", VirtualPrinter::State::PaperOut, "paper-out",
                                  "is out of paper", "out of paper"},
                      ProblemCase{"headOpen", VirtualPrinter::State::HeadOpen, "head-open",
                                  "has its print head open", "print head open"},
                      ProblemCase{"paused", VirtualPrinter::State::Paused, "paused", "is paused",
                                  "paused"}),
    [](const ::testing::TestParamInfo<ProblemCase>& row) { return row.param.name; });

// A printer that never answers status requests prints as ever; its state is unknown and
// nothing is told about it.
TEST_F(PrinterStatusEndToEnd, printerThatNeverAnswersStatusPrintsAndStaysUnknown) {
    queue->printer().setAnswersStatus(false);
    const QByteArray label = zpl("silent");
    const int key = print(QStringLiteral("silent.zpl"), label);
    ASSERT_TRUE(spinUntil([&] { return job(key).state == TrackedJob::State::Printed; }, 60000))
        << job(key).stateText().toStdString();
    EXPECT_EQ(job(key).stateText(), QStringLiteral("Printed"));
    // Asked after the job, and again by the web page: no answer either time.
    EXPECT_EQ(webStatus()[QStringLiteral("State")].toString(), QStringLiteral("unknown"));
    ASSERT_TRUE(spinUntil([&] { return monitorAtRest(); }, 30000));
    ASSERT_TRUE(queue->waitUntilSettled());
    EXPECT_EQ(queue->printer().jobs(), QList<QByteArray>{label});
    const auto& connections = queue->printer().connections();
    EXPECT_TRUE(std::any_of(connections.cbegin(), connections.cend(), [](const auto& c) {
        return c.kind == PrinterListener::ConnectionKind::Status;
    })) << "the printer was never asked";
    EXPECT_EQ(app->app().printerCondition(queue->queue()).state, PrinterCondition::State::Unknown);
    EXPECT_EQ(job(key).stateText(), QStringLiteral("Printed"));
    EXPECT_EQ(printerNotices(), QStringList());
}

// For tests that watch every connection the printer sees: a CUPS server of their own, since an
// application of another test process asks every label printer on its server when it opens its
// settings window.
class PrinterStatusAlone : public PrinterStatusEndToEnd {
protected:
    void SetUp() override {
        SKELVANE_REQUIRE_CUPS();
        cups = std::make_unique<Rig::PrivateCups>();
        ASSERT_TRUE(cups->ok());
        PrinterStatusEndToEnd::SetUp();
    }
    void TearDown() override {
        PrinterStatusEndToEnd::TearDown();
        cups.reset();
    }

    std::unique_ptr<Rig::PrivateCups> cups;
};

// Jobs sent while the printer is asked again and again: each arrives whole, no ask is taken for
// a job, and the printer never has an ask open while a job comes in, nor the other way round.
// The jobs are held until all are in, so that CUPS sends them back to back, and the job list is
// read often, so that one job may be seen completed while the next is being sent (the moment an
// ask after a job must wait for).
TEST_F(PrinterStatusAlone, statusAsksAndJobsNeverMeetOnThePrinter) {
    tracker().setPollInterval(50);
    QList<QByteArray> labels;
    QList<int> keys;
    int checksAnswered = 0;
    const auto checkNow = [&] {
        app->app().checkPrinter(queue->queue(), &app->app(),
                                [&checksAnswered](const PrinterCondition&) { ++checksAnswered; });
        app->app().checkPrinters();
    };
    queue->setEnabled(false);
    for (int i = 0; i < 4; ++i) {
        labels.append("^XA^FX" + QByteArray(1 << 20, char('a' + i)) + "^FS^FO20,20^FDtogether " +
                      QByteArray::number(i) + "^FS^XZ\n");
        checkNow();
        keys.append(print(QStringLiteral("together-%1.zpl").arg(i), labels.last()));
        checkNow();
    }
    queue->setEnabled(true);
    for (int key : std::as_const(keys)) {
        ASSERT_TRUE(spinUntil([&] { return job(key).state == TrackedJob::State::Printed; }, 60000))
            << job(key).stateText().toStdString();
        EXPECT_EQ(job(key).stateText(), QStringLiteral("Printed"));
    }
    ASSERT_TRUE(queue->waitUntilSettled());
    ASSERT_TRUE(spinUntil([&] { return checksAnswered == 2 * keys.size() && monitorAtRest(); },
                          2 * PrinterStatusMonitor::SendingWaitMs));
    EXPECT_EQ(queue->printer().jobs(), labels);
    EXPECT_EQ(webStatus()[QStringLiteral("State")].toString(), QStringLiteral("ready"));

    QList<PrinterListener::Connection> asks;
    QList<PrinterListener::Connection> jobs;
    for (const PrinterListener::Connection& connection : queue->printer().connections()) {
        if (connection.kind == PrinterListener::ConnectionKind::Status)
            asks.append(connection);
        else if (connection.kind == PrinterListener::ConnectionKind::Job)
            jobs.append(connection);
    }
    EXPECT_EQ(jobs.size(), labels.size());
    EXPECT_FALSE(asks.isEmpty()) << "the printer was never asked";
    for (const PrinterListener::Connection& ask : std::as_const(asks)) {
        for (const PrinterListener::Connection& sent : std::as_const(jobs)) {
            EXPECT_TRUE(ask.closed <= sent.opened || sent.closed <= ask.opened)
                << "an ask overlaps a job:\n  " << PrinterListener::logLine(ask).toStdString()
                << "\n  " << PrinterListener::logLine(sent).toStdString();
        }
    }
    EXPECT_EQ(printerNotices(), QStringList());
}

// With no job open and no problem shown the printer is left alone.
TEST_F(PrinterStatusAlone, idlePrinterIsNotAsked) {
    EXPECT_EQ(connectionsOpened, 0) << "asked at start-up";
    const int key = print(QStringLiteral("idle.zpl"), zpl("idle"));
    ASSERT_TRUE(spinUntil([&] { return job(key).state == TrackedJob::State::Printed; }, 60000));
    // The ask after the job has come and gone; from here on nothing is open and nothing shown.
    ASSERT_TRUE(spinUntil([&] { return monitorAtRest() && !tracker().isFollowing(); }, 30000));
    ASSERT_TRUE(queue->waitUntilSettled());
    ASSERT_TRUE(spinUntil(
        [&] { return queue->printer().connections().size() == connectionsOpened; }, 10000));
    const int before = connectionsOpened;
    // The observation window, not a wait for an event: longer than the interval between asks
    // of a watched printer, so that a timer left running would have asked within it.
    spinUntil([] { return false; },
              int(PrinterStatusMonitor::IntervalMs + 2 * PrinterStatusMonitor::TickMs));
    ASSERT_TRUE(spinUntil(
        [&] { return queue->printer().connections().size() == connectionsOpened; }, 10000));
    QStringList log;
    for (const PrinterListener::Connection& connection : queue->printer().connections())
        log.append(PrinterListener::logLine(connection));
    EXPECT_EQ(connectionsOpened, before) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(monitor().isTicking());
}

} // namespace
