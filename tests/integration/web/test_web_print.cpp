// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through the web service end to end: a real HTTP client, the server started by the
// application object, the dispatch, CUPS and a raw printer on loopback.
#include "support/CatalogLoading.h"
#include "support/WebTestSupport.h"

#include "intake/FolderWatcher.h"
#include "settings/SettingsStore.h"
#include "support/FaultyHttpServer.h"
#include "support/RecordingAlerts.h"
#include "support/Rig.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"
#include "support/TestHttpServer.h"
#include "web/HttpServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#define ZX_USE_UTF8 1 // results as UTF-8 text
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

using namespace WebTest;

namespace {

const QString Token = QStringLiteral("Desk-Token-7f3a");

// Test processes run side by side on one CUPS server: each takes a description of its own, so
// discovery never hands one of them another's queue.
QString deskName() {
    return QStringLiteral("Web Desk ") + QString::number(QCoreApplication::applicationPid());
}

class WebServicePrinting : public ::testing::Test {
protected:
    void SetUp() override {
        SKELVANE_REQUIRE_CUPS();
        queue = std::make_unique<Rig::LabelQueue>(QStringLiteral("WebDesk"), deskName());
        ASSERT_TRUE(queue->ok());
        ASSERT_TRUE(
            saveWebServiceSettings(folders.supportFolder(), Token,
                                   {{QStringLiteral("SelectedPrinter"), deskName()},
                                    {QStringLiteral("SelectedSize"), QStringLiteral("w288h432")}}));
        app = std::make_unique<TestApp>(folders.supportFolder());
        ASSERT_TRUE(app->startUntilReady());
        ASSERT_TRUE(app->catalog().contains(deskName()));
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

    // Sends `body` to /Print (or `path`) with the token in lower case; the reply is the
    // caller's.
    QNetworkReply* send(const QJsonObject& body, const QString& path = QStringLiteral("Print")) {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server->serverPort()).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("auth-token", Token.toLower().toUtf8());
        return network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // POSTs `body` to /Print (or `path`) and returns the reply body.
    QByteArray post(const QJsonObject& body, const QString& path = QStringLiteral("Print")) {
        QNetworkReply* reply = send(body, path);
        spinUntil([reply] { return reply->isFinished(); }, 30000);
        const QByteArray answer = reply->readAll();
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << qPrintable(reply->errorString());
        reply->deleteLater();
        return answer;
    }

    // A print's reply: success, naming the one job CUPS made of it.
    static void expectOneJob(const QByteArray& reply) {
        const QJsonObject object = json(reply).object();
        EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("Jobs"), QStringLiteral("Status")}))
            << reply.constData();
        EXPECT_EQ(object[QStringLiteral("Status")].toString(), QStringLiteral("Success"));
        const QJsonArray jobs = object[QStringLiteral("Jobs")].toArray();
        ASSERT_EQ(jobs.size(), 1) << reply.constData();
        const QJsonObject job = jobs[0].toObject();
        EXPECT_GT(job[QStringLiteral("Id")].toInt(), 0) << reply.constData();
        EXPECT_FALSE(job[QStringLiteral("Printer")].toString().isEmpty()) << reply.constData();
        EXPECT_FALSE(job[QStringLiteral("File")].toString().isEmpty()) << reply.constData();
    }

    // GET /JobStatus for `id` with the token (`token` empty: none).
    QByteArray jobStatus(const QString& id, const QString& token = Token) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/JobStatus?Id=%2")
                                         .arg(server->serverPort())
                                         .arg(id)));
        if (!token.isEmpty())
            request.setRawHeader("Auth-Token", token.toUtf8());
        QNetworkReply* reply = network.get(request);
        spinUntil([reply] { return reply->isFinished(); }, 10000);
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }

    TestFolders folders;
    std::unique_ptr<Rig::LabelQueue> queue;
    std::unique_ptr<TestApp> app;
    HttpServer* server = nullptr;
    QNetworkAccessManager network;
};

TEST_F(WebServicePrinting, inlineZplReachesThePrinterByteForByte) {
    const QByteArray label = "^XA^FO30,30^A0N,40,40^FDWeb order 1182^FS^XZ\r\n";
    expectOneJob(post({{QStringLiteral("Printer"), deskName()},
                       {QStringLiteral("Data"), QString::fromUtf8(label)},
                       {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")},
                       {QStringLiteral("Notify"), QStringLiteral("Order 1182")}}));
    ASSERT_TRUE(queue->waitForJobs(1));
    EXPECT_EQ(queue->job(0), label);
}

// The preview is drawn by the running program: its Code 128 reads back (zxing-cpp) as the field
// data, and neither CUPS nor the printer gets a job.
TEST_F(WebServicePrinting, previewOfACode128ScansAndPrintsNothing) {
    const QByteArray reply =
        post({{QStringLiteral("Printer"), deskName()},
              {QStringLiteral("Data"),
               QStringLiteral("^XA^FO60,60^BY3^BCN,160,Y,N,N^FDSKV-1182-PREVIEW^FS^XZ")},
              {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")}},
             QStringLiteral("Preview"));
    const QJsonObject object = json(reply).object();
    ASSERT_EQ(object[QStringLiteral("Status")].toString(), QStringLiteral("Success"))
        << reply.constData();
    const QJsonArray labels = object[QStringLiteral("Labels")].toArray();
    ASSERT_EQ(labels.size(), 1);
    const QString prefix = QStringLiteral("data:image/png;base64,");
    ASSERT_TRUE(labels[0].toString().startsWith(prefix));
    const QImage picture =
        QImage::fromData(QByteArray::fromBase64(labels[0].toString().mid(prefix.size()).toLatin1()),
                         "PNG")
            .convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(picture.isNull());
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    const ZXing::ImageView view(picture.constBits(), picture.width(), picture.height(),
                                ZXing::ImageFormat::Lum, int(picture.bytesPerLine()));
    const ZXing::Result code = ZXing::ReadBarcode(view, hints);
    ASSERT_TRUE(code.isValid());
    EXPECT_EQ(code.text(), "SKV-1182-PREVIEW");
    ASSERT_TRUE(queue->waitUntilSettled());
    EXPECT_EQ(queue->jobCount(), 0);
    EXPECT_EQ(queue->unfinishedJobCount(), 0);
    EXPECT_EQ(app->notifier().take(), QStringList());
}

TEST_F(WebServicePrinting, jobStatusFollowsThePrintedJobThroughItsStates) {
    queue->printer().refuseConnections();
    const QByteArray reply =
        post({{QStringLiteral("Printer"), deskName()},
              {QStringLiteral("Data"), QStringLiteral("^XA^FDstatus^FS^XZ")},
              {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")}});
    expectOneJob(reply);
    const QJsonObject job = json(reply).object()[QStringLiteral("Jobs")].toArray()[0].toObject();
    EXPECT_EQ(job[QStringLiteral("Printer")].toString(), queue->queue());
    const QString id = QString::number(job[QStringLiteral("Id")].toInt());
    const auto state = [&] {
        return json(jobStatus(id)).object()[QStringLiteral("State")].toString();
    };
    ASSERT_TRUE(spinUntil([&] { return state() == QStringLiteral("processing"); }, 10000))
        << jobStatus(id).constData();
    const QString unreachable =
        QStringLiteral("The printer '%1' cannot be reached").arg(deskName());
    ASSERT_TRUE(spinUntil(
        [&] {
            return json(jobStatus(id)).object()[QStringLiteral("Reason")].toString() == unreachable;
        },
        15000))
        << jobStatus(id).constData();
    ASSERT_TRUE(queue->printer().listenAgain());
    ASSERT_TRUE(spinUntil([&] { return state() == QStringLiteral("completed"); }, 60000));
    EXPECT_EQ(jobStatus(id), QByteArray(R"({"Reason":"","State":"completed","Status":"Success"})"));
    EXPECT_EQ(jobStatus(QStringLiteral("999999")),
              QByteArray(R"({"ErrorDescription":"Unknown Job","Status":"Error"})"));
    EXPECT_EQ(jobStatus(id, QString()),
              QByteArray(R"({"ErrorDescription":"No Auth Token","Status":"Error"})"));
    EXPECT_EQ(jobStatus(id, QStringLiteral("wrong")),
              QByteArray(R"({"ErrorDescription":"Invalid Auth Token","Status":"Error"})"));
    app->notifier().take();
}

TEST_F(WebServicePrinting, fileAtAnAddressIsDownloadedAndPrinted) {
    const QByteArray label = "^XA^FO10,10^FDFetched from the shop^FS^XZ";
    TestHttpServer shop;
    ASSERT_TRUE(shop.listen());
    shop.setResponse(200, label);
    expectOneJob(post({{QStringLiteral("Printer"), deskName()},
                       {QStringLiteral("URL"), shop.url(QStringLiteral("/labels/1182.zpl"))}}));
    EXPECT_EQ(shop.targets(), QList<QByteArray>{"/labels/1182.zpl"});
    ASSERT_TRUE(queue->waitForJobs(1));
    EXPECT_EQ(queue->job(0), label);
}

TEST_F(WebServicePrinting, keyedPrintComesOutOnceAcrossARestart) {
    const QByteArray label = "^XA^FDKeyed order 1182^FS^XZ";
    const QJsonObject body{{QStringLiteral("Printer"), deskName()},
                           {QStringLiteral("Data"), QString::fromUtf8(label)},
                           {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")},
                           {QStringLiteral("Key"), QStringLiteral("order-1182/label-1")}};
    const QByteArray first = post(body);
    expectOneJob(first);
    // A repeat is answered once its dispatch would have been done, so a second job would be in
    // CUPS by the time its reply is here.
    EXPECT_EQ(post(body), first);
    app.reset();
    app = std::make_unique<TestApp>(folders.supportFolder());
    ASSERT_TRUE(app->startUntilReady());
    server = app->app().webServer();
    ASSERT_TRUE(server && server->isListening());
    EXPECT_EQ(post(body), first);
    ASSERT_TRUE(queue->waitForJobs(1));
    EXPECT_EQ(queue->jobCount(), 1);
    EXPECT_EQ(queue->job(0), label);
}

TEST_F(WebServicePrinting, withoutPrinterTheSettingsPrinterIsUsed) {
    const QByteArray label = "^XA^FDNo printer named^FS^XZ";
    expectOneJob(post({{QStringLiteral("Data"), QString::fromUtf8(label)},
                       {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")}}));
    ASSERT_TRUE(queue->waitForJobs(1));
    EXPECT_EQ(queue->job(0), label);
}

TEST_F(WebServicePrinting, downloadThatBreaksOffOrTricklesIsAnErrorAndPrintsNothing) {
    const QByteArray label = "^XA^FO30,30^A0N,40,40^FDBroken off^FS^XZ";
    // 41 of the 1,000 bytes it promised, then the connection closes.
    FaultyHttpServer broken(FaultyHttpServer::Mode::CutShort, label.left(41), 1000);
    ASSERT_TRUE(broken.listen());
    // A byte a second: no idle time-out ever falls due.
    FaultyHttpServer trickle(FaultyHttpServer::Mode::Trickle, label, -1, 1000);
    ASSERT_TRUE(trickle.listen());
    const QString timedOut =
        QStringLiteral("Error getting url: The download did not finish within 5 seconds");
    const struct {
        QString address;
        QString description; // the reply's ErrorDescription starts with this
        bool byTimeOut;      // else told as the server's failure, before any time-out
    } cases[] = {
        {broken.url(QStringLiteral("/broken.zpl")), QStringLiteral("Error getting url: "), false},
        {trickle.url(QStringLiteral("/trickle.zpl")), timedOut, true},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const QByteArray reply =
            post({{QStringLiteral("Printer"), deskName()}, {QStringLiteral("URL"), c.address}});
        // The time-out is the behaviour here: it falls due at its time (less a coarse timer's
        // 5 %), not before, and the ceiling is several times it.
        if (c.byTimeOut) {
            EXPECT_GE(clock.elapsed(), PrintApi::DownloadTimeoutMs * 95 / 100)
                << qPrintable(c.address);
            EXPECT_LT(clock.elapsed(), 4 * PrintApi::DownloadTimeoutMs) << qPrintable(c.address);
        }
        const QJsonObject object = json(reply).object();
        EXPECT_EQ(object[QStringLiteral("Status")].toString(), QStringLiteral("Error"))
            << reply.constData();
        const QString description = object[QStringLiteral("ErrorDescription")].toString();
        EXPECT_TRUE(description.startsWith(c.description)) << reply.constData();
        EXPECT_EQ(description.startsWith(timedOut), c.byTimeOut) << reply.constData();
    }
    ASSERT_TRUE(queue->waitUntilSettled());
    EXPECT_EQ(queue->jobCount(), 0);
}

TEST_F(WebServicePrinting, workThatPrintsNothingIsAnErrorWithTheReason) {
    TestHttpServer scripts;
    ASSERT_TRUE(scripts.listen());
    scripts.setResponse(200, "#!/bin/sh\necho printed\n");
    EXPECT_EQ(post({{QStringLiteral("Printer"), deskName()},
                    {QStringLiteral("URL"), scripts.url(QStringLiteral("/x.sh"))}}),
              QByteArray(R"({"ErrorDescription":"No Printable File","Status":"Error"})"));
    // An empty label file, which lpr refuses: the client hears what the user was shown.
    const QJsonObject refused =
        json(post({{QStringLiteral("Printer"), deskName()},
                   {QStringLiteral("Data"), QString()},
                   {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")}}))
            .object();
    const QStringList alerts = app->alerts().take();
    ASSERT_EQ(alerts.size(), 1) << alerts.join(u'|').toStdString();
    EXPECT_TRUE(alerts.first().contains(QStringLiteral("lpr"))) << alerts.first().toStdString();
    EXPECT_EQ(refused[QStringLiteral("Status")].toString(), QStringLiteral("Error"));
    EXPECT_EQ(refused[QStringLiteral("ErrorDescription")].toString(), alerts.first());
    ASSERT_TRUE(queue->waitUntilSettled());
    EXPECT_EQ(queue->jobCount(), 0);
}

TEST_F(WebServicePrinting, printIsAnsweredWhileWatchedFilesWaitAndAnotherDownloads) {
    // A thousand small labels in the watched folder, printed on the desk of the settings.
    const QString watched = QDir(folders.root()).filePath(QStringLiteral("watched"));
    ASSERT_TRUE(QDir().mkpath(watched));
    for (int i = 0; i < 1000; ++i) {
        QFile file(QDir(watched).filePath(QStringLiteral("label%1.zpl").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("^XA^FDwatched " + QByteArray::number(i) + "^FS^XZ");
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                         QFileDevice::FileModificationTime);
    }
    Rig::LabelQueue counter(
        QStringLiteral("WebCounter"),
        QStringLiteral("Web Counter %1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(counter.ok());
    loadPrinters(app->catalog());
    app->set(QStringLiteral("watchCheckFrequency"), 1);
    app->set(QStringLiteral("watchLocation"), watched);
    app->set(QStringLiteral("watchFolder"), true);
    ASSERT_TRUE(queue->waitForJobs(1));

    // A request whose download has not ended yet.
    FaultyHttpServer held(FaultyHttpServer::Mode::Held, "^XA^FDfetched late^FS^XZ");
    ASSERT_TRUE(held.listen());
    QNetworkReply* waiting = send({{QStringLiteral("Printer"), counter.description()},
                                   {QStringLiteral("URL"), held.url(QStringLiteral("/late.zpl"))}});
    ASSERT_TRUE(spinUntil([&] { return held.requests() == 1; }));

    const QByteArray label = "^XA^FO30,30^A0N,40,40^FDCounter order 77^FS^XZ";
    QElapsedTimer clock;
    clock.start();
    expectOneJob(post({{QStringLiteral("Printer"), counter.description()},
                       {QStringLiteral("Data"), QString::fromUtf8(label)},
                       {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")}}));
    // The time is the behaviour: one file and its pause, not the thousand before it (100 s and
    // more). The ceiling is several times what an idle machine takes (well under a second).
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_TRUE(counter.waitForJobs(1));
    EXPECT_EQ(counter.job(0), label);
    EXPECT_FALSE(waiting->isFinished());
    EXPECT_LT(queue->jobCount(), 1000);

    held.release();
    ASSERT_TRUE(spinUntil([waiting] { return waiting->isFinished(); }));
    expectOneJob(waiting->readAll());
    waiting->deleteLater();
    ASSERT_TRUE(counter.waitForJobs(2));
    EXPECT_EQ(counter.job(1), QByteArray("^XA^FDfetched late^FS^XZ"));
    app->app().folderWatcher().stop();
}

} // namespace
