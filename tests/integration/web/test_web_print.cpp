// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through the web service end to end: a real HTTP client, the server started by the
// application object, the dispatch, CUPS and a raw printer on loopback.
#include "support/WebTestSupport.h"

#include "settings/SettingsStore.h"
#include "support/RecordingAlerts.h"
#include "support/Rig.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"
#include "support/TestHttpServer.h"
#include "web/HttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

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
        // The settings file as the user left it: the web service on, on any free port.
        {
            RecordingAlerts alerts;
            QDir().mkpath(folders.supportFolder());
            SettingsStore settings(folders.supportFolder(), alerts);
            settings.load();
            settings.setValue(QStringLiteral("WebService"), true);
            settings.setValue(QStringLiteral("WebService_Port"), 0);
            settings.setValue(QStringLiteral("WebService_Token"), Token);
            settings.setValue(QStringLiteral("SelectedPrinter"), deskName());
            settings.setValue(QStringLiteral("SelectedSize"), QStringLiteral("w288h432"));
            ASSERT_TRUE(settings.save());
            ASSERT_EQ(alerts.take(), QStringList());
        }
        app = std::make_unique<TestApp>(folders.supportFolder());
        app->app().start();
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

    // POSTs `body` to /Print with the token in lower case and returns the reply body.
    QByteArray post(const QJsonObject& body) {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/Print").arg(server->serverPort())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("auth-token", Token.toLower().toUtf8());
        QNetworkReply* reply =
            network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        spinUntil([reply] { return reply->isFinished(); }, 30000);
        const QByteArray answer = reply->readAll();
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << qPrintable(reply->errorString());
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
    EXPECT_EQ(post({{QStringLiteral("Printer"), deskName()},
                    {QStringLiteral("Data"), QString::fromUtf8(label)},
                    {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")},
                    {QStringLiteral("Notify"), QStringLiteral("Order 1182")}}),
              QByteArray(R"({"Status":"Success"})"));
    ASSERT_TRUE(queue->waitForJobs(1));
    EXPECT_EQ(queue->job(0), label);
}

TEST_F(WebServicePrinting, fileAtAnAddressIsDownloadedAndPrinted) {
    const QByteArray label = "^XA^FO10,10^FDFetched from the shop^FS^XZ";
    TestHttpServer shop;
    ASSERT_TRUE(shop.listen());
    shop.setResponse(200, label);
    EXPECT_EQ(post({{QStringLiteral("Printer"), deskName()},
                    {QStringLiteral("URL"), shop.url(QStringLiteral("/labels/1182.zpl"))}}),
              QByteArray(R"({"Status":"Success"})"));
    EXPECT_EQ(shop.targets(), QList<QByteArray>{"/labels/1182.zpl"});
    ASSERT_TRUE(queue->waitForJobs(1));
    EXPECT_EQ(queue->job(0), label);
}

TEST_F(WebServicePrinting, withoutPrinterTheSettingsPrinterIsUsed) {
    const QByteArray label = "^XA^FDNo printer named^FS^XZ";
    EXPECT_EQ(post({{QStringLiteral("Data"), QString::fromUtf8(label)},
                    {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")}}),
              QByteArray(R"({"Status":"Success"})"));
    ASSERT_TRUE(queue->waitForJobs(1));
    EXPECT_EQ(queue->job(0), label);
}

} // namespace
