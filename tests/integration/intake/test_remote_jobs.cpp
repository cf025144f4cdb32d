// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs from links: downloads from a real HTTP server on loopback, local files, the failures the
// user is told about, and a job's hand-over to the dispatch on the private CUPS server.
#include "intake/DownloadFolder.h"
#include "intake/Downloader.h"
#include "intake/LinkParser.h"
#include "intake/RemoteJob.h"
#include "platform/ShellQuote.h"
#include "support/CatalogLoading.h"
#include "support/EventLoop.h"
#include "support/FaultyHttpServer.h"
#include "support/Rig.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Each test process gets a download folder of its own, so that tests running side by side never
// see each other's files. Every test has an application of its own, whose printers are read before
// the test begins, as start-up does.
class RemoteJobs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const QString temp = QDir(QDir::tempPath())
                                        .filePath(QStringLiteral("skelvane-job-tests-%1")
                                                      .arg(QCoreApplication::applicationPid()));
        QDir().mkpath(temp);
        qputenv("TMPDIR", temp.toUtf8());
    }
    void SetUp() override {
        loadPrinters(app.catalog());
        app.alerts().take();
    }
    void TearDown() override {
        QDir dir(DownloadFolder().path());
        for (const QString& name : dir.entryList(QDir::Files))
            dir.remove(name);
    }

    static QStringList downloads() {
        return QDir(DownloadFolder().path())
            .entryList({QStringLiteral("DownloadedPrintJob*")}, QDir::Files);
    }
    RemoteJobQueue& jobs() { return app.app().remoteJobs(); }
    bool waitForNoJobs(int timeoutMs) {
        return spinUntil([this] { return jobs().jobs().isEmpty(); }, timeoutMs);
    }

    TestFolders folders;
    TestApp app{folders.supportFolder()};
};

struct FailureCase {
    const char* name;
    JobParameters parameters; // "{folder}" in a value stands for the test's folder
    QString alert;            // the alert starts with this text
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class RemoteJobFailure : public RemoteJobs, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RemoteJobFailure, tellsTheUserAndLeavesNothingBehind) {
    JobParameters parameters = GetParam().parameters;
    for (QString& value : parameters)
        value.replace(QStringLiteral("{folder}"), folders.root());
    QString expected = GetParam().alert;
    expected.replace(QStringLiteral("{folder}"), folders.root());

    jobs().add(parameters);
    ASSERT_TRUE(waitForNoJobs(60000));
    const QStringList alerts = app.alerts().take();
    ASSERT_EQ(alerts.size(), 1) << alerts.join(u'|').toStdString();
    EXPECT_TRUE(alerts.first().startsWith(expected)) << alerts.first().toStdString();
    EXPECT_TRUE(downloads().isEmpty()) << downloads().join(u',').toStdString();
    EXPECT_TRUE(app.batch().notifyTitle().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteJobFailure,
    ::testing::Values(
        FailureCase{"unknownPrinter",
                    {{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:1/label.zpl")},
                     {QStringLiteral("printer"), QStringLiteral("Nowhere")}},
                    QStringLiteral(
                        "Printer Not Connected\r\rPlease connect the printer or choose a different "
                        "one and try again.")},
        FailureCase{"noFileNoAddress",
                    {{QStringLiteral("notify"), QStringLiteral("Order 42")}},
                    QStringLiteral("Failed to read file")},
        FailureCase{"missingFile",
                    {{QStringLiteral("file"), QStringLiteral("{folder}/gone.zpl")}},
                    QStringLiteral("File does not exist at path {folder}/gone.zpl")},
        FailureCase{"quotedShellPathOfAFolder",
                    {{QStringLiteral("file"), QStringLiteral("'{folder}/home'")}},
                    QStringLiteral("{folder}/home is a folder.")},
        FailureCase{"connectionRefused",
                    {{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:1/label.zpl")}},
                    QStringLiteral("Error getting url: Connection refused")},
        FailureCase{
            "localFileAddress",
            {{QStringLiteral("url"), QStringLiteral("file:///etc/passwd")}},
            QStringLiteral("Error getting url: Only http and https addresses can be fetched")},
        FailureCase{
            "otherProtocol",
            {{QStringLiteral("url"), QStringLiteral("ftp://127.0.0.1/label.zpl")}},
            QStringLiteral("Error getting url: Only http and https addresses can be fetched")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(RemoteJobs, errorPageIsAFailedDownloadNotALabel) {
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.setResponse(404, "<html><body>Not here</body></html>", "text/html");
    jobs().add({{QStringLiteral("url"), server.url(QStringLiteral("/label.zpl"))}});
    ASSERT_EQ(jobs().jobs().size(), 1);
    EXPECT_TRUE(jobs().jobs().first()->isDownloading());
    ASSERT_TRUE(waitForNoJobs(60000));
    const QStringList alerts = app.alerts().take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(
        alerts.first().startsWith(QStringLiteral("Error getting url: The server answered 404")))
        << alerts.first().toStdString();
    EXPECT_TRUE(downloads().isEmpty());
    EXPECT_TRUE(app.batch().notifyTitle().isEmpty()); // nothing was handed to the dispatch
}

TEST_F(RemoteJobs, silentServerTimesOutWhileTheEventLoopRuns) {
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.setSilent(true);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticker.start(20);

    jobs().add({{QStringLiteral("url"), server.url(QStringLiteral("/slow.zpl"))}});
    // A blocking download would hold the thread for the whole time-out: half of it is a ceiling
    // that only such a fault reaches, however busy the machine.
    EXPECT_LT(clock.elapsed(), RemoteJob::DownloadTimeoutMs / 2); // add() returns at once
    ASSERT_TRUE(waitForNoJobs(6 * RemoteJob::DownloadTimeoutMs));
    const qint64 took = clock.elapsed();
    EXPECT_GE(took, RemoteJob::DownloadTimeoutMs - 500);
    EXPECT_LT(longestGap, RemoteJob::DownloadTimeoutMs / 2);
    const QStringList alerts = app.alerts().take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first(),
              QStringLiteral("Error getting url: The server did not answer within 10 seconds"));
    EXPECT_TRUE(downloads().isEmpty());
}

TEST_F(RemoteJobs, signedAddressReachesTheServerAsSigned) {
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    // Answered with an error page, so that nothing goes on to print.
    server.setResponse(404, "Not Found");
    const QByteArray target = "/label.zpl?X-Amz-Signature=ab%2Bcd%26ef%25gh+ij&Expires=1700000000";
    const QString address = server.url(QString::fromLatin1(target));
    // The link carries the address percent-encoded, as a page puts a value into a link.
    app.app().openLink(QStringLiteral("skvln://url=") +
                       QString::fromLatin1(QUrl::toPercentEncoding(address)) +
                       QStringLiteral("&notify=Signed"));
    ASSERT_TRUE(waitForNoJobs(15000));
    ASSERT_EQ(server.targets().size(), 1);
    EXPECT_EQ(server.targets().first(), target);
    app.alerts().take();
}

// The download's own failures, as the user hears of them, on time limits short enough for a test.
TEST_F(RemoteJobs, downloadThatTricklesOrBringsNothingFailsWithItsReason) {
    // A whole label takes the links' time-outs a fraction of their length.
    EXPECT_EQ(RemoteJob::DownloadRules.idleTimeoutMs, 10000);
    EXPECT_EQ(RemoteJob::DownloadRules.deadlineMs, 60000);

    QNetworkAccessManager network;
    DownloadFolder folder;
    Downloader downloader(network, folder);
    RemoteJobQueue queue(app.catalog(), app.queue(), downloader, app.alerts(),
                         {.idleTimeoutMs = 10000, .deadlineMs = 2000});
    // A byte every 200 ms: never idle long enough for the idle time-out.
    FaultyHttpServer trickle(FaultyHttpServer::Mode::Trickle, QByteArray(200, 'x'), -1, 200);
    ASSERT_TRUE(trickle.listen());
    TestHttpServer empty;
    ASSERT_TRUE(empty.listen());
    empty.setResponse(200, QByteArray());
    const struct {
        QString address;
        QString alert;
    } cases[] = {
        {trickle.url(QStringLiteral("/slow.zpl")),
         QStringLiteral("Error getting url: The download did not finish within 2 seconds")},
        {empty.url(QStringLiteral("/empty.zpl")),
         QStringLiteral("Error getting url: The download was empty")},
    };
    for (const auto& c : cases) {
        queue.add({{QStringLiteral("url"), c.address}});
        ASSERT_TRUE(spinUntil([&] { return queue.jobs().isEmpty(); }, 30000));
        EXPECT_EQ(app.alerts().take(), QStringList{c.alert});
        EXPECT_TRUE(downloads().isEmpty());
        EXPECT_TRUE(app.batch().notifyTitle().isEmpty()); // nothing was handed to the dispatch
    }
}

TEST_F(RemoteJobs, pdfLeftAloneByTheSettingsIsToldOnce) {
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.setResponse(200, "%PDF-1.4\n%fetched\n", "application/pdf");
    const QString address = server.url(QStringLiteral("/label.pdf"));
    jobs().add({{QStringLiteral("url"), address}});
    QStringList alerts;
    ASSERT_TRUE(spinUntil(
        [&] {
            alerts += app.alerts().take();
            return jobs().jobs().isEmpty() && !app.queue().isBusy();
        },
        15000));
    alerts += app.alerts().take();
    EXPECT_EQ(alerts, QStringList{address + QStringLiteral(" was not printed: it is a PDF, and "
                                                           "\"Ignore PDF Files\" is on in the "
                                                           "settings.")});
}

TEST_F(RemoteJobs, printerGoneBeforeTheDownloadEndedPrintsOnTheSettingsPrinter) {
    SKELVANE_REQUIRE_CUPS();
    const qint64 pid = QCoreApplication::applicationPid();
    Rig::LabelQueue chosen(QStringLiteral("JobChosen"), QStringLiteral("Job Chosen %1").arg(pid));
    Rig::LabelQueue named(QStringLiteral("JobNamed"), QStringLiteral("Job Named %1").arg(pid));
    ASSERT_TRUE(chosen.ok() && named.ok());
    folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"),
                      "askPrinter:False\rSelectedPrinter:" + chosen.description().toUtf8() +
                          "\rshowNotifications:False\r");
    ASSERT_TRUE(app.startUntilReady());
    ASSERT_TRUE(app.catalog().contains(named.description()));
    const QByteArray label = "^XA^FDgone printer^FS^XZ";
    FaultyHttpServer server(FaultyHttpServer::Mode::Held, label);
    ASSERT_TRUE(server.listen());

    jobs().add({{QStringLiteral("url"), server.url(QStringLiteral("/label.zpl"))},
                {QStringLiteral("printer"), named.description()}});
    ASSERT_EQ(jobs().jobs().size(), 1);
    // The named printer goes by another name now, and the catalog is rebuilt while the file
    // downloads (the server answers only once released).
    ASSERT_EQ(Rig::run(QStringLiteral("lpadmin -p ") + Shell::quote(named.queue()) +
                       QStringLiteral(" -D ") +
                       Shell::quote(QStringLiteral("Job Renamed %1").arg(pid))),
              0);
    loadPrinters(app.catalog());
    ASSERT_FALSE(app.catalog().contains(named.description()));
    ASSERT_EQ(jobs().jobs().size(), 1);
    server.release();

    ASSERT_TRUE(waitForNoJobs(60000));
    ASSERT_TRUE(chosen.waitForJobs(1));
    // The job goes by the address's name, not by the download's.
    EXPECT_EQ(app.app().jobTracker().recent().value(0).file, QStringLiteral("label.zpl"));
    EXPECT_EQ(chosen.job(0), label);
    ASSERT_TRUE(named.waitUntilSettled());
    EXPECT_EQ(named.jobCount(), 0);
}

struct TextCase {
    const char* name;
    QString input;
    QString expected;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class RepairAddress : public ::testing::TestWithParam<TextCase> {};
TEST_P(RepairAddress, putsALostColonBack) {
    EXPECT_EQ(LinkParser::repairAddress(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairAddress,
    ::testing::Values(TextCase{"lostColonHttps", QStringLiteral("HTTPS//host/label.zpl"),
                               QStringLiteral("https://host/label.zpl")},
                      TextCase{"lostColonHttp", QStringLiteral("http//host/label.zpl"),
                               QStringLiteral("http://host/label.zpl")},
                      TextCase{"notDecodedAgain",
                               QStringLiteral("http://h/a%2Fb.zpl?s=x%2By%26z%25w+v"),
                               QStringLiteral("http://h/a%2Fb.zpl?s=x%2By%26z%25w+v")},
                      TextCase{"restStaysWhole", QStringLiteral("http://h/http//x.zpl"),
                               QStringLiteral("http://h/http//x.zpl")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class ReadShellPath : public ::testing::TestWithParam<TextCase> {};
TEST_P(ReadShellPath, readsOneShellWord) {
    EXPECT_EQ(LinkParser::readShellPath(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadShellPath,
    ::testing::Values(
        TextCase{"plain", QStringLiteral("/tmp/x y/label.zpl"),
                 QStringLiteral("/tmp/x y/label.zpl")},
        TextCase{"quoted", QStringLiteral("'/tmp/a.zpl'"), QStringLiteral("/tmp/a.zpl")},
        TextCase{"escapes", QStringLiteral("/tmp/a\\ b\\\\c.zpl"),
                 QStringLiteral("/tmp/a b\\c.zpl")},
        TextCase{"oneQuoteStays", QStringLiteral("'/tmp/a.zpl"), QStringLiteral("'/tmp/a.zpl")},
        TextCase{"trailingBackslash", QStringLiteral("/tmp/a\\"), QStringLiteral("/tmp/a\\")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
