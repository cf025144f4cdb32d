// SPDX-License-Identifier: GPL-3.0-or-later
// The example web page in a real browser: headless Chromium loads the page and the JavaScript
// client from a second origin on loopback, and the page prints through the web service of the
// running application to a raw printer. No network beyond loopback.
#include "settings/SettingsStore.h"
#include "support/EventLoop.h"
#include "support/RecordingAlerts.h"
#include "support/Rig.h"
#include "support/StaticFileServer.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"
#include "support/WebTestSupport.h"
#include "web/HttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

const QString Token = QStringLiteral("Page-Token-91c2");

QString deskName() {
    return QStringLiteral("Web Page Desk ") + QString::number(QCoreApplication::applicationPid());
}

// The sample label as the page's text area holds it.
QByteArray sampleLabel() {
    QFile page(QStringLiteral(SKELVANE_SOURCE_DIR "/examples/web/print.html"));
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression area(QStringLiteral("<textarea id=\"label\"[^>]*>([^<]*)</textarea>"));
    return area.match(QString::fromUtf8(page.readAll())).captured(1).toUtf8();
}

// What the page shows in its outcome element once its scripted run is over.
struct Outcome {
    QString state;
    QString text;
    QString dom; // the whole page as the browser left it
};

class WebPageInBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        SKELVANE_REQUIRE_CUPS();
        chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        ASSERT_FALSE(chromium.isEmpty()) << "install chromium (scripts/install-deps)";
        queue = std::make_unique<Rig::LabelQueue>(QStringLiteral("WebPage"), deskName());
        ASSERT_TRUE(queue->ok());
        ASSERT_TRUE(WebTest::saveWebServiceSettings(folders.supportFolder(), Token));
        app = std::make_unique<TestApp>(folders.supportFolder());
        ASSERT_TRUE(app->startUntilReady());
        ASSERT_TRUE(app->catalog().contains(deskName()));
        ASSERT_TRUE(app->app().webServer() && app->app().webServer()->isListening());
        ASSERT_TRUE(site.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    }
    void TearDown() override {
        if (app) {
            EXPECT_EQ(app->alerts().take(), QStringList());
        }
        app.reset();
        queue.reset();
    }

    quint16 servicePort() const { return app->app().webServer()->serverPort(); }

    // Opens the page with its scripted run and reads the outcome from the page as the browser
    // left it. The browser's virtual time stands still while a request is under way, so the
    // budget is spent only once the page has nothing left to wait for.
    // `run`: "print" or "preview".
    Outcome runPage(quint16 port, const QString& token, const QString& printer,
                    const QString& run = QStringLiteral("print")) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("run"), run);
        query.addQueryItem(QStringLiteral("port"), QString::number(port));
        query.addQueryItem(QStringLiteral("token"), token);
        query.addQueryItem(QStringLiteral("printer"), printer);
        QTemporaryDir profile;
        QProcess browser;
        browser.start(
            chromium,
            {QStringLiteral("--headless"),
             // The page is the test's own; the sandbox needs privileges a test run may lack.
             QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
             QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
             QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
             QStringLiteral("--disable-extensions"), QStringLiteral("--no-proxy-server"),
             // Nothing but the two loopback addresses resolves, so nothing else is reached.
             QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, "
                            "EXCLUDE 127.0.0.2"),
             QStringLiteral("--user-data-dir=") + profile.path(),
             QStringLiteral("--virtual-time-budget=10000"), QStringLiteral("--dump-dom"),
             site.url(QStringLiteral("/examples/web/print.html?") +
                      query.toString(QUrl::FullyEncoded))});
        // The application answers the page from this event loop.
        EXPECT_TRUE(spinUntil([&] { return browser.state() == QProcess::NotRunning; }, 60000));
        const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
        const QRegularExpression outcome(
            QStringLiteral("<output id=\"outcome\" data-state=\"(\\w+)\"[^>]*>([^<]*)</output>"));
        const QRegularExpressionMatch match = outcome.match(dom);
        EXPECT_TRUE(match.hasMatch())
            << dom.toStdString() << browser.readAllStandardError().right(2000).toStdString();
        return {match.captured(1), match.captured(2), dom};
    }

    QString chromium;
    TestFolders folders;
    std::unique_ptr<Rig::LabelQueue> queue;
    std::unique_ptr<TestApp> app;
    StaticFileServer site{QStringLiteral(SKELVANE_SOURCE_DIR),
                          {QStringLiteral("examples/web/"), QStringLiteral("clients/js/")}};
};

TEST_F(WebPageInBrowser, scriptedPrintFromAnotherOriginReachesThePrinterByteForByte) {
    const QByteArray label = sampleLabel();
    ASSERT_TRUE(label.startsWith("^XA\n") && label.endsWith("^XZ\n")) << label.constData();
    const Outcome outcome = runPage(servicePort(), Token, deskName());
    EXPECT_EQ(outcome.state, QStringLiteral("printed"));
    // The reply as the service gave it: success, and the job CUPS made for the label.
    const QString prefix = QStringLiteral("Printed on %1. Skelvane replied ").arg(deskName());
    ASSERT_TRUE(outcome.text.startsWith(prefix)) << outcome.text.toStdString();
    const QJsonObject reply =
        QJsonDocument::fromJson(outcome.text.mid(prefix.size()).toUtf8()).object();
    EXPECT_EQ(reply.value(QStringLiteral("Status")).toString(), QStringLiteral("Success"));
    EXPECT_EQ(reply.value(QStringLiteral("Jobs")).toArray().size(), 1)
        << outcome.text.toStdString();
    ASSERT_TRUE(queue->waitForJobs(1));
    EXPECT_EQ(queue->job(0), label);
    // The printer's own state, asked after the print: the loopback printer answers that it is
    // ready, once the job has left.
    const QRegularExpression printerState(
        QStringLiteral("<output id=\"printer-state\"[^>]*>([^<]*)</output>"));
    EXPECT_EQ(printerState.match(outcome.dom).captured(1), QStringLiteral("Ready"));
    // The page and the module came from the second origin.
    EXPECT_TRUE(site.targets().contains("/clients/js/skelvane.js"));
    ASSERT_TRUE(queue->waitUntilSettled());
    EXPECT_EQ(queue->jobCount(), 1);
}

TEST_F(WebPageInBrowser, scriptedPreviewShowsTheLabelAndPrintsNothing) {
    const Outcome outcome = runPage(servicePort(), Token, deskName(), QStringLiteral("preview"));
    EXPECT_EQ(outcome.state, QStringLiteral("previewed"));
    EXPECT_EQ(outcome.text, QStringLiteral("The label as %1 would print it.").arg(deskName()));
    const QRegularExpression image(QStringLiteral(
        "<div id=\"preview\"[^>]*><img src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\""));
    const QRegularExpressionMatch match = image.match(outcome.dom);
    ASSERT_TRUE(match.hasMatch()) << outcome.dom.toStdString();
    const QImage picture = QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()));
    // The sample label on the 203-dpi desk, drawn on a 4 x 6 in label: it has ink.
    EXPECT_EQ(picture.size(), QSize(813, 1219));
    EXPECT_LT(picture.convertToFormat(QImage::Format_Grayscale8).pixelColor(41, 160).value(), 128);
    ASSERT_TRUE(queue->waitUntilSettled());
    EXPECT_EQ(queue->jobCount(), 0);
}

TEST_F(WebPageInBrowser, failuresAreShownOnThePageAndNothingPrints) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    const struct {
        quint16 port;
        QString token;
        QString shown;
    } cases[] = {
        {servicePort(), QStringLiteral("Wrong-Token"), QStringLiteral("Invalid Auth Token")},
        {closedPort, Token, QStringLiteral("Skelvane is not running on port %1").arg(closedPort)},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runPage(c.port, c.token, deskName());
        EXPECT_EQ(outcome.state, QStringLiteral("error")) << c.shown.toStdString();
        EXPECT_EQ(outcome.text, c.shown);
    }
    ASSERT_TRUE(queue->waitUntilSettled());
    EXPECT_EQ(queue->jobCount(), 0);
}

} // namespace
