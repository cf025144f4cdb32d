// SPDX-License-Identifier: GPL-3.0-or-later
// The print interface without sockets: requests go straight to PrintApi, against a catalog of
// fake CUPS queues whose label printers carry the project's PPDs, and a fake shell that takes
// the lpr commands.
#include "printers/PrinterChoiceModel.h"
#include "printers/PrinterChooser.h"
#include "render/ZplPreview.h"
#include "support/CatalogLoading.h"
#include "support/WebTestSupport.h"

#include "support/FaultyHttpServer.h"
#include "support/ManualClock.h"
#include "support/TestFolders.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include <sys/stat.h>

using namespace WebTest;

namespace {

const QString Token = QStringLiteral("Secret-Token-42");
using Driver = FakeCupsQueues::Driver;

// The suite carries the name of the class under test, which is ::PrintApi in here.
class PrintApi : public ::testing::Test {
protected:
    void SetUp() override {
        // A temporary folder of the test's own, so that the download folder holds only the
        // files of this test.
        ASSERT_TRUE(temp.isValid());
        oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toUtf8());
        ASSERT_TRUE(FakeCupsQueues::installPpd(folders.driverFolder(),
                                               QStringLiteral("Shipping Desk"), 203));
        ASSERT_TRUE(
            FakeCupsQueues::installPpd(folders.driverFolder(), QStringLiteral("Back Room"), 300));
        web.cups.add(QStringLiteral("Shipping_Desk"), QStringLiteral("Shipping Desk"));
        web.cups.add(QStringLiteral("Office"), QStringLiteral("Office Laser"), Driver::Other, 600);
        web.cups.add(QStringLiteral("Back_Room"), QStringLiteral("Back Room"), Driver::Label, 300);
        // On the label driver, but its PPD never reached the driver folder.
        web.cups.add(QStringLiteral("Lost"), QStringLiteral("Lost Driver"));
        loadPrinters(web.app.catalog());
        web.app.set(QStringLiteral("WebService_Token"), Token);
        web.app.set(QStringLiteral("SelectedPrinter"), QStringLiteral("shipping desk"));
        web.app.set(QStringLiteral("SelectedSize"), QStringLiteral("w288h432"));
        web.app.fakeShell().takeCommandLines();
        // Each lpr command with the bytes of its file as lpr read them: the file of a web print
        // is gone once its dispatch is done.
        web.app.fakeShell().setOnRun([this](const QStringList& given) {
            const QStringList words = FakeShellRunner::withoutIdentity(given);
            if (words.value(0) != QLatin1String("lpr"))
                return;
            const qsizetype pathAt = words.value(3) == QLatin1String("-l") ? 4 : 3;
            QStringList shown = words;
            shown.removeAt(pathAt);
            lprJobs.append(shown.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                           QString::fromUtf8(readAll(words.value(pathAt))));
            if (duringLpr)
                std::exchange(duringLpr, {})();
        });
    }
    void TearDown() override {
        api.reset();
        EXPECT_EQ(web.app.alerts().take(), QStringList());
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    }

    static HttpRequest printRequest(const QByteArray& body) {
        HttpRequest request;
        request.type = QStringLiteral("POST");
        request.path = QStringLiteral("Print");
        request.parameters.set(QStringLiteral("Auth-Token"), Token);
        request.body = body;
        return request;
    }

    // The reply body; the event loop runs until the interface answers.
    QByteArray call(const char* method, const char* path, const QByteArray& body = {},
                    std::optional<QString> token = std::nullopt) {
        HttpRequest request;
        request.type = QString::fromUtf8(method);
        request.path = QString::fromUtf8(path);
        if (token)
            request.parameters.set(QStringLiteral("Auth-Token"), *token);
        request.body = body;
        std::optional<QByteArray> reply;
        api->handle(request, [&reply](const QByteArray& answer) { reply = answer; });
        spinUntil([&reply] { return reply.has_value(); });
        return reply.value_or("<no reply>");
    }

    // "lpr WORDS: BYTES" for each file handed to lpr since the last call, in order, the words
    // without the file's path.
    QStringList printed() {
        web.app.fakeShell().takeCommandLines();
        return std::exchange(lprJobs, {});
    }
    // The files left in the download folder.
    QStringList downloadFolderFiles() {
        return QDir(web.downloads.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    Batch& batch() { return web.app.batch(); }
    PaperSizeRef size(const char* keyword) {
        return web.app.catalog().sizeByKeyword(QStringLiteral("Shipping Desk"),
                                               QString::fromUtf8(keyword));
    }

    QTemporaryDir temp;
    QByteArray oldTemp;
    TestFolders folders;
    ApiServices web{folders.supportFolder()};
    QList<QByteArray> drawn; // each program a preview drew, as it was drawn
    std::unique_ptr<::PrintApi> api = std::make_unique<::PrintApi>(
        web.app.settings(), web.app.catalog(), web.app.queue(), web.downloader, nullptr, nullptr,
        [this](const QByteArray& zpl, const RenderOptions& options) {
            drawn.append(zpl);
            return ZplPreview::draw(zpl, options);
        });
    QStringList lprJobs;
    std::function<void()> duringLpr; // runs once, while the next lpr command runs
};

QByteArray errorJson(const char* description) {
    return QByteArray(R"({"ErrorDescription":")") + description + R"(","Status":"Error"})";
}

// ---- Replies by request, as a table ----

struct ApiCase {
    const char* name;
    const char* method;
    const char* path;
    QByteArray body;
    std::optional<QString> token;
    QByteArray reply; // compact JSON, members in key order
};

void PrintTo(const ApiCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintApiReplies : public PrintApi, public ::testing::WithParamInterface<ApiCase> {};

TEST_P(PrintApiReplies, answerAsListed) {
    const ApiCase& c = GetParam();
    EXPECT_EQ(call(c.method, c.path, c.body, c.token), c.reply);
}

const QByteArray Sizes203 =
    R"([{"DisplayName":"4.00x6.00","InternalName":"w288h432"},{"DisplayName":"2.25x1.25","InternalName":"w162h90"},)"
    R"({"DisplayName":"2.00x1.00","InternalName":"w144h72"},{"DisplayName":"4.00x4.00","InternalName":"w288h288"},)"
    R"({"DisplayName":"4.00x2.00","InternalName":"w288h144"}])";

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintApiReplies,
    ::testing::Values(
        ApiCase{"listPrintersLabelPrintersInTableOrder",
                "GET",
                "ListPrinters",
                {},
                std::nullopt,
                R"([{"DisplayName":"Shipping Desk","PrinterName":"Shipping_Desk"},)"
                R"({"DisplayName":"Back Room","PrinterName":"Back_Room"},)"
                R"({"DisplayName":"Lost Driver","PrinterName":"Lost"}])"},
        ApiCase{
            "methodAndPathAnyLetterCase",
            "get",
            "selectedprinter",
            {},
            std::nullopt,
            R"({"DisplayName":"Shipping Desk","PrinterName":"Shipping_Desk","Status":"Success"})"},
        ApiCase{"paperSizesInPpdOrder", "POST", "PaperSizes", R"({"Printer":"SHIPPING DESK"})",
                std::nullopt, Sizes203},
        ApiCase{"paperSizesEmptyObject", "POST", "PaperSizes", "{}", std::nullopt,
                errorJson("No Printer Specified")},
        ApiCase{"paperSizesUnknownPrinter", "POST", "PaperSizes", R"({"Printer":"Nowhere"})",
                std::nullopt, errorJson("Printer Not Found")},
        ApiCase{"paperSizesPrinterWithoutPpd", "POST", "PaperSizes",
                R"({"Printer":"Office Laser"})", std::nullopt, errorJson("No Sizes Found")},
        ApiCase{"paperSizesNotAnObject", "POST", "PaperSizes", R"(["Printer"])", std::nullopt,
                errorJson("Request Body Is Not A JSON Object")},
        ApiCase{"paperSizesNotJson", "POST", "PaperSizes", "Printer=Shipping", std::nullopt,
                errorJson("Request Body Is Not A JSON Object")},
        ApiCase{"printerConnectedAlwaysNotFound", "POST", "PrinterConnected", "{}", std::nullopt,
                errorJson("Function Not Found")},
        ApiCase{"printWithoutToken", "POST", "Print", R"({"Printer":"Shipping Desk"})",
                std::nullopt, errorJson("No Auth Token")},
        ApiCase{"printEmptyToken", "POST", "Print", R"({"Printer":"Shipping Desk"})", QString(),
                errorJson("No Auth Token")},
        ApiCase{"printWrongToken", "POST", "Print", R"({"Printer":"Shipping Desk"})",
                QStringLiteral("Secret-Token-43"), errorJson("Invalid Auth Token")},
        ApiCase{"printTokenPrefix", "POST", "Print", R"({"Printer":"Shipping Desk"})",
                QStringLiteral("Secret-Token-4"), errorJson("Invalid Auth Token")},
        ApiCase{"printNotAnObject", "POST", "Print", "[]", Token,
                errorJson("Request Body Is Not A JSON Object")},
        ApiCase{"printEmptyBody",
                "POST",
                "Print",
                {},
                Token,
                errorJson("Request Body Is Not A JSON Object")},
        ApiCase{"printUnknownPrinter", "POST", "Print", R"({"Printer":"Nowhere","Data":"^XA^XZ"})",
                Token, errorJson("Printer Not Connected")},
        ApiCase{
            "printSizeKeywordIsNoDisplayName", "POST", "Print",
            R"({"Printer":"Shipping Desk","PaperSize":"w288h432","Data":"x","ContentType":"x-application/zpl"})",
            Token, errorJson("Size Not Found")},
        ApiCase{"printSizeOfPrinterWithoutPpd", "POST", "Print",
                R"({"Printer":"Office Laser","PaperSize":"4.00x6.00"})", Token,
                errorJson("No Sizes Found")},
        ApiCase{"printSizeWithoutPrinter", "POST", "Print", R"({"PaperSize":"4.00x6.00"})", Token,
                errorJson("No Sizes Found")},
        ApiCase{"printNoFileGiven", "POST", "Print", R"({"Printer":"Shipping Desk"})", Token,
                errorJson("File does not exist")},
        ApiCase{"printDataWithoutContentType", "POST", "Print",
                R"({"Printer":"Shipping Desk","Data":"^XA^XZ"})", Token,
                errorJson("No ContentType For Data")},
        ApiCase{"printKeyLongerThan200Characters", "POST", "Print",
                R"({"Printer":"Shipping Desk","Key":")" + QByteArray(201, 'k') + R"("})", Token,
                errorJson("Key Longer Than 200 Characters")},
        ApiCase{"previewWithoutToken", "POST", "Preview", R"({"Printer":"Shipping Desk"})",
                std::nullopt, errorJson("No Auth Token")},
        ApiCase{"previewNotAnObject", "POST", "Preview", "[]", Token,
                errorJson("Request Body Is Not A JSON Object")},
        ApiCase{"previewUnknownPrinter", "POST", "Preview",
                R"({"Printer":"Nowhere","Data":"^XA^XZ","ContentType":"x-application/zpl"})", Token,
                errorJson("Printer Not Connected")},
        ApiCase{"previewSizeNotFound", "POST", "Preview",
                R"({"Printer":"Shipping Desk","PaperSize":"9x9","Data":"^XA^XZ"})", Token,
                errorJson("Size Not Found")},
        ApiCase{"previewNoFileGiven", "POST", "Preview", R"({"Printer":"Shipping Desk"})", Token,
                errorJson("File does not exist")},
        ApiCase{"previewDataWithoutContentType", "POST", "Preview",
                R"({"Printer":"Shipping Desk","Data":"^XA^XZ"})", Token,
                errorJson("No ContentType For Data")},
        ApiCase{"previewOfAnAddressIsNotFetched", "POST", "Preview",
                R"({"Printer":"Shipping Desk","URL":"http://127.0.0.1:1/a.zpl"})", Token,
                errorJson("Preview Needs Data: An Address Is Not Fetched")},
        ApiCase{"previewOfEplIsRefused", "POST", "Preview",
                R"({"Printer":"Shipping Desk","Data":"N\nP1\n","ContentType":"x-application/epl"})",
                Token, errorJson("Only ZPL Labels Can Be Previewed")},
        ApiCase{"previewOfMoreThanAMegabyteIsRefused", "POST", "Preview",
                R"({"Printer":"Shipping Desk","ContentType":"x-application/zpl","Data":"^XA)" +
                    QByteArray(1024 * 1024 - 5, ' ') + R"(^XZ"})",
                Token, errorJson("Labels Over 1 MB Are Not Previewed")},
        ApiCase{"deleteMethodEmptyBody", "DELETE", "Print", {}, Token, {}},
        ApiCase{"getOfPostPathEmptyBody", "GET", "PaperSizes", {}, std::nullopt, {}},
        ApiCase{"postOfGetPathEmptyBody", "POST", "ListPrinters", {}, std::nullopt, {}},
        ApiCase{"unknownPathEmptyBody", "GET", "favicon.ico", {}, std::nullopt, {}},
        ApiCase{"preflightEmptyBody", "OPTIONS", "Print", {}, std::nullopt, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- Behaviours around the table ----

TEST_F(PrintApi, listPrintersWithoutLabelPrintersGivesEmptyArray) {
    web.cups.clear();
    web.cups.add(QStringLiteral("Office"), QStringLiteral("Office Laser"), Driver::Other, 600);
    loadPrinters(web.app.catalog());
    EXPECT_EQ(call("GET", "ListPrinters"), QByteArray("[]"));
}

TEST_F(PrintApi, listPrintersFollowsARebuiltTable) {
    EXPECT_EQ(json(call("GET", "ListPrinters")).array().size(), 3);
    web.cups.clear();
    web.cups.add(QStringLiteral("Shipping_Desk_2"), QStringLiteral("Shipping Desk"));
    loadPrinters(web.app.catalog());
    EXPECT_EQ(call("GET", "ListPrinters"),
              QByteArray(R"([{"DisplayName":"Shipping Desk","PrinterName":"Shipping_Desk_2"}])"));
}

TEST_F(PrintApi, selectedPrinterOfNonLabelPrinterIsNotSet) {
    web.app.set(QStringLiteral("SelectedPrinter"), QStringLiteral("Office Laser"));
    EXPECT_EQ(
        call("GET", "SelectedPrinter"),
        QByteArray(R"({"DisplayName":"Not Set","PrinterName":"Not Set","Status":"Success"})"));
}

TEST_F(PrintApi, unknownPrinterStillTakesOverNotifyAndSender) {
    EXPECT_EQ(
        call("POST", "Print", R"({"Printer":"Nowhere","Notify":"Order 7","Sender":"Shop"})", Token),
        errorJson("Printer Not Connected"));
    EXPECT_EQ(batch().notifyTitle(), QStringLiteral("Order 7"));
    EXPECT_EQ(batch().sender(), QStringLiteral("Shop"));
}

TEST_F(PrintApi, namedSizeLeavesTheBatchSizeAlone) {
    batch().selection().setSize(size("w288h432"));
    EXPECT_EQ(
        call("POST", "Print", R"({"Printer":"Shipping Desk","PaperSize":"4.00X4.00"})", Token),
        errorJson("File does not exist"));
    ASSERT_TRUE(batch().selection().size());
    EXPECT_EQ(batch().selection().size()->keyword(), QStringLiteral("w288h432"));
    EXPECT_EQ(printed(), QStringList());
}

TEST_F(PrintApi, tokenInOtherLetterCaseIsAccepted) {
    EXPECT_EQ(call("POST", "Print", R"({"Printer":"Shipping Desk"})", Token.toUpper()),
              errorJson("File does not exist"));
}

TEST_F(PrintApi, emptyTokenSettingRefusesEveryToken) {
    web.app.set(QStringLiteral("WebService_Token"), QString());
    EXPECT_EQ(call("POST", "Print", R"({"Printer":"Shipping Desk"})", QStringLiteral("anything")),
              errorJson("Invalid Auth Token"));
}

TEST_F(PrintApi, addressThatGivesNoLabelIsAnErrorAndPrintsNothing) {
    TestHttpServer refusing;
    ASSERT_TRUE(refusing.listen());
    refusing.setResponse(404, "Not Found");
    TestHttpServer scripts;
    ASSERT_TRUE(scripts.listen());
    scripts.setResponse(200, "#!/bin/sh\necho printed\n");
    TestHttpServer empty;
    ASSERT_TRUE(empty.listen());
    empty.setResponse(200, QByteArray());
    // 41 of the 1,000 bytes it promised, then the connection closes.
    FaultyHttpServer broken(FaultyHttpServer::Mode::CutShort, "^XA^FO20,20^FDpart of a label^FS",
                            1000);
    ASSERT_TRUE(broken.listen());
    const struct {
        QString address;
        QString description; // the reply's ErrorDescription starts with this
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:1/a.zpl"),
         QStringLiteral("Error getting url: Connection refused")},
        {refusing.url(QStringLiteral("/a.zpl")),
         QStringLiteral("Error getting url: The server answered 404")},
        {broken.url(QStringLiteral("/a.zpl")), QStringLiteral("Error getting url: ")},
        {empty.url(QStringLiteral("/a.zpl")),
         QStringLiteral("Error getting url: The download was empty")},
        {scripts.url(QStringLiteral("/x.sh")), QStringLiteral("No Printable File")},
    };
    for (const auto& c : cases) {
        const QJsonObject body{{QStringLiteral("Printer"), QStringLiteral("Shipping Desk")},
                               {QStringLiteral("URL"), c.address}};
        const QByteArray reply =
            call("POST", "Print", QJsonDocument(body).toJson(QJsonDocument::Compact), Token);
        const QJsonObject object = json(reply).object();
        EXPECT_EQ(object[QStringLiteral("Status")].toString(), QStringLiteral("Error"))
            << reply.constData();
        EXPECT_TRUE(object[QStringLiteral("ErrorDescription")].toString().startsWith(c.description))
            << reply.constData();
    }
    EXPECT_EQ(printed(), QStringList());
}

// CUPS's title, the tray and the notification name a web label after its address or its page;
// the file itself keeps the download folder's own name.
TEST_F(PrintApi, webLabelGoesByTheNameOfItsAddressOrItsPage) {
    TestHttpServer shop;
    ASSERT_TRUE(shop.listen());
    shop.setResponse(200, "^XA^FDnamed^FS^XZ");
    const struct {
        QJsonObject body;
        QString origin;
        QString name;
    } cases[] = {
        {{{QStringLiteral("URL"), shop.url(QStringLiteral("/labels/Order%2042.zpl?sig=x"))}},
         {},
         QStringLiteral("Order 42.zpl")},
        {{{QStringLiteral("URL"), shop.url(QStringLiteral("/api/label?id=7"))}},
         {},
         QStringLiteral("label from 127.0.0.1")},
        {{{QStringLiteral("Data"), QStringLiteral("^XA^FDinline^FS^XZ")},
          {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")}},
         QStringLiteral("https://shop.example.com"),
         QStringLiteral("label from shop.example.com")},
    };
    for (const auto& c : cases) {
        QJsonObject body = c.body;
        body.insert(QStringLiteral("Printer"), QStringLiteral("Shipping Desk"));
        HttpRequest request = printRequest(QJsonDocument(body).toJson(QJsonDocument::Compact));
        if (!c.origin.isEmpty())
            request.parameters.set(QStringLiteral("Origin"), c.origin);
        std::optional<QByteArray> reply;
        api->handle(request, [&reply](const QByteArray& answer) { reply = answer; });
        ASSERT_TRUE(spinUntil([&reply] { return reply.has_value(); }));
        EXPECT_EQ(json(*reply).object().value(QStringLiteral("Status")).toString(),
                  QStringLiteral("Success"));
        QStringList words;
        for (const QStringList& command : web.app.fakeShell().commands()) {
            if (command.value(0) == QLatin1String("lpr"))
                words = command;
        }
        EXPECT_EQ(words.value(words.indexOf(QStringLiteral("-T")) + 1), c.name);
        EXPECT_TRUE(QFileInfo(words.constLast())
                        .fileName()
                        .startsWith(QStringLiteral("DownloadedPrintJob")));
        ASSERT_TRUE(spinUntil([&] { return batch().printedCount() == 0; }, 10000));
        EXPECT_EQ(web.app.notifier().take(),
                  QStringList{QStringLiteral("Document sent to printer | ") + c.name +
                              QStringLiteral(" was sent to Shipping Desk")});
    }
}

TEST_F(PrintApi, signedAddressIsFetchedAsWritten) {
    TestHttpServer shop;
    ASSERT_TRUE(shop.listen());
    shop.setResponse(200, "^XA^FDsigned^FS^XZ");
    const QByteArray target = "/label.zpl?X-Amz-Signature=ab%2Bcd%26ef%25gh+ij&Expires=1700000000";
    const QJsonObject body{{QStringLiteral("Printer"), QStringLiteral("Shipping Desk")},
                           {QStringLiteral("URL"), shop.url(QString::fromLatin1(target))}};
    EXPECT_EQ(call("POST", "Print", QJsonDocument(body).toJson(QJsonDocument::Compact), Token),
              QByteArray(R"({"Jobs":[],"Status":"Success"})"));
    EXPECT_EQ(shop.targets(), QList<QByteArray>{target});
    EXPECT_EQ(printed(),
              QStringList{QStringLiteral("lpr -P Shipping_Desk -l: ^XA^FDsigned^FS^XZ")});
}

TEST_F(PrintApi, downloadsBeyondTheLimitAreRefused) {
    FaultyHttpServer held(FaultyHttpServer::Mode::Held, "#!/bin/sh\n");
    ASSERT_TRUE(held.listen());
    const QByteArray body = R"({"Printer":"Shipping Desk","URL":")" +
                            held.url(QStringLiteral("/x.sh")).toUtf8() + R"("})";
    QList<QByteArray> replies;
    for (qsizetype i = 0; i <= ::PrintApi::MaxDownloading; ++i)
        api->handle(printRequest(body),
                    [&replies](const QByteArray& reply) { replies.append(reply); });
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.first(), errorJson("Error getting url: 64 downloads are already running; "
                                         "try again when they have finished."));
    held.release();
    ASSERT_TRUE(spinUntil([&] { return replies.size() == ::PrintApi::MaxDownloading + 1; }));
    EXPECT_EQ(replies.count(errorJson("No Printable File")), ::PrintApi::MaxDownloading);
}

TEST_F(PrintApi, printedRequestPutsTheSizeOfTheSettingsBackAfterwards) {
    const QByteArray reply =
        call("POST", "Print",
             R"({"Printer":"Shipping Desk","PaperSize":"2.00x1.00","Data":"^XA^XZ",)"
             R"("ContentType":"x-application/zpl"})",
             Token);
    EXPECT_EQ(reply, QByteArray(R"({"Jobs":[],"Status":"Success"})"));
    EXPECT_EQ(printed(), QStringList{QStringLiteral("lpr -P Shipping_Desk -l: ^XA^XZ")});
    ASSERT_TRUE(batch().selection().size());
    EXPECT_EQ(batch().selection().size()->keyword(), QStringLiteral("w288h432"));
}

TEST_F(PrintApi, printRequestsDoNotWaitForEachOther) {
    FaultyHttpServer held(FaultyHttpServer::Mode::Held, "^XA^FDfetched^FS^XZ");
    ASSERT_TRUE(held.listen());
    QList<QByteArray> replies;
    const auto send = [&](const char* name, const QByteArray& file) {
        api->handle(
            printRequest(R"({"Printer":"Shipping Desk",)" + file + "}"),
            [&replies, name](const QByteArray& reply) { replies.append(name + (" " + reply)); });
    };
    const QByteArray address = held.url(QStringLiteral("/label.zpl")).toUtf8();
    send("first", R"("URL":")" + address + R"(")");
    send("second", R"("URL":")" + address + R"(")");
    send("third", R"("Data":"^XA^FDinline^FS^XZ","ContentType":"x-application/zpl")");
    // Both downloads run at once, and the inline label prints meanwhile.
    ASSERT_TRUE(spinUntil([&] { return held.requests() == 2 && !replies.isEmpty(); }));
    EXPECT_EQ(replies, QList<QByteArray>{R"(third {"Jobs":[],"Status":"Success"})"});
    EXPECT_EQ(printed(),
              QStringList{QStringLiteral("lpr -P Shipping_Desk -l: ^XA^FDinline^FS^XZ")});
    held.release();
    ASSERT_TRUE(spinUntil([&] { return replies.size() == 3; }));
    EXPECT_EQ(replies.mid(1), (QList<QByteArray>{R"(first {"Jobs":[],"Status":"Success"})",
                                                 R"(second {"Jobs":[],"Status":"Success"})"}));
    EXPECT_EQ(printed(),
              (QStringList{QStringLiteral("lpr -P Shipping_Desk -l: ^XA^FDfetched^FS^XZ"),
                           QStringLiteral("lpr -P Shipping_Desk -l: ^XA^FDfetched^FS^XZ")}));
}

TEST_F(PrintApi, namedSizeAppliesToItsOwnFileOnly) {
    web.app.set(QStringLiteral("IgnorePDFs"), false);
    batch().selection().setSize(size("w288h432"));
    FaultyHttpServer held(FaultyHttpServer::Mode::Held, "%PDF-1.4 fetched");
    ASSERT_TRUE(held.listen());
    std::optional<QByteArray> sizedReply;
    api->handle(printRequest(R"({"Printer":"Shipping Desk","PaperSize":"2.00x1.00","URL":")" +
                             held.url(QStringLiteral("/label.pdf")).toUtf8() + R"("})"),
                [&sizedReply](const QByteArray& reply) { sizedReply = reply; });
    ASSERT_TRUE(spinUntil([&] { return held.requests() == 1; }));

    // A dropped file while the sized file downloads.
    const QString dropped = folders.writeFile(QStringLiteral("dropped.pdf"), "%PDF-1.4 dropped");
    bool droppedDone = false;
    web.app.queue().enqueue({FileItem(dropped), PrintOrigin::Dropped, std::nullopt,
                             [&droppedDone](const DispatchResult&) { droppedDone = true; }});
    ASSERT_TRUE(spinUntil([&] { return droppedDone; }));
    // A request without a size while the sized file prints.
    std::optional<QByteArray> unsizedReply;
    duringLpr = [&] {
        api->handle(printRequest(R"({"Printer":"Shipping Desk","Data":"%PDF-1.4 unsized",)"
                                 R"("ContentType":"application/pdf"})"),
                    [&unsizedReply](const QByteArray& reply) { unsizedReply = reply; });
    };
    held.release();
    ASSERT_TRUE(spinUntil([&] { return sizedReply && unsizedReply; }));
    EXPECT_EQ(*sizedReply, QByteArray(R"({"Jobs":[],"Status":"Success"})"));
    EXPECT_EQ(*unsizedReply, QByteArray(R"({"Jobs":[],"Status":"Success"})"));
    EXPECT_EQ(printed(),
              (QStringList{
                  QStringLiteral(
                      "lpr -P Shipping_Desk -o fit-to-page -o media=w288h432: %PDF-1.4 dropped"),
                  QStringLiteral(
                      "lpr -P Shipping_Desk -o fit-to-page -o media=w144h72: %PDF-1.4 fetched"),
                  QStringLiteral(
                      "lpr -P Shipping_Desk -o fit-to-page -o media=w288h432: %PDF-1.4 unsized")}));
    ASSERT_TRUE(batch().selection().size());
    EXPECT_EQ(batch().selection().size()->keyword(), QStringLiteral("w288h432"));
}

TEST_F(PrintApi, filesOfRequestsAreRemovedWhateverTheResult) {
    TestHttpServer shop;
    ASSERT_TRUE(shop.listen());
    shop.setResponse(200, "^XA^FDfetched^FS^XZ");
    TestHttpServer scripts;
    ASSERT_TRUE(scripts.listen());
    scripts.setResponse(200, "#!/bin/sh\n");
    const QList<std::pair<QJsonObject, QByteArray>> requests = {
        {{{QStringLiteral("Data"), QStringLiteral("^XA^FDinline^FS^XZ")},
          {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")}},
         R"({"Jobs":[],"Status":"Success"})"},
        {{{QStringLiteral("URL"), shop.url(QStringLiteral("/label.zpl"))}},
         R"({"Jobs":[],"Status":"Success"})"},
        // PDFs are off in the settings.
        {{{QStringLiteral("Data"), QStringLiteral("%PDF-1.4")},
          {QStringLiteral("ContentType"), QStringLiteral("application/pdf")}},
         errorJson("No Printable File")},
        {{{QStringLiteral("URL"), scripts.url(QStringLiteral("/x.sh"))}},
         errorJson("No Printable File")},
    };
    for (const auto& [body, expected] : requests) {
        QJsonObject withPrinter = body;
        withPrinter.insert(QStringLiteral("Printer"), QStringLiteral("Shipping Desk"));
        EXPECT_EQ(
            call("POST", "Print", QJsonDocument(withPrinter).toJson(QJsonDocument::Compact), Token),
            expected);
        EXPECT_EQ(downloadFolderFiles(), QStringList());
    }
    EXPECT_EQ(printed().size(), 2);
}

TEST_F(PrintApi, settingsAreNeverChanged) {
    const SettingsStore& settings = web.app.settings();
    const auto before = settings.values().entries();
    const QByteArray fileBefore = readAll(settings.filePath());
    int announced = 0;
    QObject::connect(&settings, &SettingsStore::changed, [&announced] { ++announced; });
    call("GET", "ListPrinters");
    call("GET", "SelectedPrinter");
    call("POST", "PaperSizes", R"({"Printer":"Back Room"})");
    call(
        "POST", "Print",
        R"({"Printer":"Back Room","PaperSize":"4.00x6.00","Data":"^XA^XZ","ContentType":"x-application/zpl"})",
        Token);
    call("POST", "Print", R"({"Printer":"Nowhere"})", Token);
    EXPECT_EQ(printed(), QStringList{QStringLiteral("lpr -P Back_Room -l: ^XA^XZ")});
    EXPECT_EQ(settings.values().entries(), before);
    EXPECT_EQ(readAll(settings.filePath()), fileBefore);
    EXPECT_EQ(announced, 0);
}

// A print without "Printer" while "askPrinter" is on waits for the user's answer in the choice
// dialog, and is answered once it comes: printed, or "Print Cancelled" with nothing printed.
TEST_F(PrintApi, askedPrintIsAnsweredOnceTheUserAnswers) {
    const struct {
        bool print;
        QByteArray reply;
        QStringList printed;
    } cases[] = {
        {false, errorJson("Print Cancelled"), {}},
        {true,
         R"({"Jobs":[],"Status":"Success"})",
         {QStringLiteral("lpr -P Shipping_Desk -l: ^XA^FDasked^FS^XZ")}},
    };
    web.app.set(QStringLiteral("askPrinter"), true);
    PrinterChoiceModel* asked = nullptr;
    QObject::connect(&web.app.app().printerChooser(), &PrinterChooser::choiceRequested,
                     [&asked](PrinterChoiceModel& model) { asked = &model; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.print);
        asked = nullptr;
        std::optional<QByteArray> reply;
        HttpRequest request =
            printRequest(R"({"Data":"^XA^FDasked^FS^XZ","ContentType":"x-application/zpl"})");
        request.parameters.set(QStringLiteral("Origin"), QStringLiteral("https://shop.example"));
        api->handle(request, [&reply](const QByteArray& answer) { reply = answer; });
        ASSERT_TRUE(spinUntil([&asked] { return asked != nullptr; }));
        // The label goes by the page's name for it, not by the file it waits in.
        EXPECT_EQ(asked->title(),
                  QStringLiteral("Print label from shop.example (from a web page)"));
        EXPECT_FALSE(reply);
        if (c.print)
            asked->accept(false);
        else
            asked->cancel();
        ASSERT_TRUE(spinUntil([&reply] { return reply.has_value(); }));
        EXPECT_EQ(*reply, c.reply);
        EXPECT_EQ(printed(), c.printed);
        EXPECT_TRUE(downloadFolderFiles().isEmpty());
    }
}

// ---- Print keys ----

// A Print body of an inline label with the "Key" member `key` (JSON text).
QByteArray keyed(const QByteArray& key, const QByteArray& label = "^XA^FDkeyed^FS^XZ") {
    return R"({"Printer":"Shipping Desk","ContentType":"x-application/zpl","Data":")" + label +
           R"(","Key":)" + key + "}";
}

// The interface with its keys in a file of the test's folder, on a clock the test moves.
// ---- Previews ----

// The smallest rectangle holding every black dot of a picture.
QRect inkOf(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QRect bounds;
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            if (grey.constScanLine(y)[x] < 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

QImage pictureOf(const QJsonValue& label) {
    const QString prefix = QStringLiteral("data:image/png;base64,");
    const QString text = label.toString();
    if (!text.startsWith(prefix))
        return {};
    return QImage::fromData(QByteArray::fromBase64(text.mid(prefix.size()).toLatin1()), "PNG");
}

struct PreviewCase {
    const char* name;
    bool translate; // 203 to 300 dpi, exactly: 8 to 12 dots per mm
    bool forceSize;
    QRect box; // where the 100 x 50 box at 10,10 of a 203-dpi label lands
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintApiPreview : public PrintApi, public ::testing::WithParamInterface<PreviewCase> {};

// A 2 x 1 in label for the 300-dpi printer: the picture is 600 x 300 dots, and shows the bytes
// that printing the same request hands to lpr, while the preview itself prints nothing.
TEST_P(PrintApiPreview, showsWhatPrintSendsAndPrintsNothing) {
    const PreviewCase& c = GetParam();
    web.app.set(QStringLiteral("TranslateDPI"), c.translate);
    web.app.set(QStringLiteral("TranslateExact"), true);
    web.app.set(QStringLiteral("FromDPI"), 203);
    web.app.set(QStringLiteral("ToDPI"), 300);
    web.app.set(QStringLiteral("forceSize"), c.forceSize);
    const QByteArray label = "^XA^PW420^LL220^FO10,10^GB100,50,50^FS^XY^XZ";
    const QJsonObject body{{QStringLiteral("Printer"), QStringLiteral("Back Room")},
                           {QStringLiteral("PaperSize"), QStringLiteral("2.00x1.00")},
                           {QStringLiteral("Data"), QString::fromLatin1(label)},
                           {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")}};
    const QByteArray request = QJsonDocument(body).toJson(QJsonDocument::Compact);

    const QJsonObject reply = json(call("POST", "Preview", request, Token)).object();
    EXPECT_EQ(reply.keys(), (QStringList{QStringLiteral("Labels"), QStringLiteral("Skipped"),
                                         QStringLiteral("Status")}));
    EXPECT_EQ(reply[QStringLiteral("Status")].toString(), QStringLiteral("Success"));
    EXPECT_EQ(reply[QStringLiteral("Skipped")].toArray(), QJsonArray{QStringLiteral("^XY")});
    const QJsonArray labels = reply[QStringLiteral("Labels")].toArray();
    ASSERT_EQ(labels.size(), 1);
    const QImage picture = pictureOf(labels[0]);
    EXPECT_EQ(picture.size(), QSize(600, 300));
    EXPECT_EQ(inkOf(picture), c.box);
    EXPECT_EQ(printed(), QStringList());

    ASSERT_EQ(drawn.size(), 1);
    EXPECT_EQ(drawn[0].contains("^PW600"), c.forceSize) << drawn[0].constData();
    EXPECT_EQ(call("POST", "Print", request, Token),
              QByteArray(R"({"Jobs":[],"Status":"Success"})"));
    const QStringList jobs = printed();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].section(QStringLiteral(": "), 1).toLatin1(), drawn[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintApiPreview,
    ::testing::Values(PreviewCase{"asWritten", false, false, QRect(10, 10, 100, 50)},
                      PreviewCase{"translated", true, false, QRect(15, 15, 150, 75)},
                      PreviewCase{"translatedAndForced", true, true, QRect(15, 15, 150, 75)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PrintApi, previewWithoutPrinterShowsThePrinterOfTheSettings) {
    const QByteArray body = R"({"Data":"^XA^XZ","ContentType":"x-application/zpl"})";
    const QJsonObject reply = json(call("POST", "Preview", body, Token)).object();
    // Shipping Desk is a 203-dpi printer, and 4 x 6 in the size of the settings.
    EXPECT_EQ(pictureOf(reply[QStringLiteral("Labels")].toArray().at(0)).size(), QSize(812, 1218));
    web.app.set(QStringLiteral("SelectedPrinter"), QString());
    EXPECT_EQ(call("POST", "Preview", body, Token), errorJson("No Printer Specified"));
}

TEST_F(PrintApi, previewThatTheRendererRefusesIsAnError) {
    const QByteArray body = R"({"Printer":"Shipping Desk","Data":"^XA^GFB,9,2,1,123456789^XZ",)"
                            R"("ContentType":"x-application/zpl"})";
    const QJsonObject reply = json(call("POST", "Preview", body, Token)).object();
    EXPECT_EQ(reply[QStringLiteral("Status")].toString(), QStringLiteral("Error"));
    EXPECT_TRUE(reply[QStringLiteral("ErrorDescription")].toString().contains(
        QLatin1String("more than the 2")))
        << QJsonDocument(reply).toJson().constData();
    EXPECT_EQ(printed(), QStringList());
}

// PrinterStatus names the printer as Print does, asks it through the check it was given and
// answers once that check has finished.
TEST_F(PrintApi, printerStatusAnswersOnceThePrinterHasBeenAsked) {
    QStringList asked;
    std::function<void(const PrinterCondition&)> finish;
    const auto start = [&](std::optional<QString> printer, std::optional<QString> token) {
        HttpRequest request;
        request.type = QStringLiteral("GET");
        request.path = QStringLiteral("PrinterStatus");
        if (printer)
            request.parameters.set(QStringLiteral("Printer"), *printer);
        if (token)
            request.parameters.set(QStringLiteral("Auth-Token"), *token);
        auto reply = std::make_shared<std::optional<QByteArray>>();
        api->handle(request, [reply](const QByteArray& answer) {
            EXPECT_FALSE(reply->has_value()) << "answered twice";
            *reply = answer;
        });
        return reply;
    };
    // Without a check no printer can be asked: its state is unknown.
    EXPECT_EQ(start(QStringLiteral("Shipping Desk"), Token)->value_or("<no reply>"),
              R"({"Reasons":[],"State":"unknown","Status":"Success"})");

    api = std::make_unique<::PrintApi>(web.app.settings(), web.app.catalog(), web.app.queue(),
                                       web.downloader, nullptr, nullptr, LabelDrawer{},
                                       [&](const QString& queue, QObject* context,
                                           std::function<void(const PrinterCondition&)> done) {
                                           asked.append(queue);
                                           EXPECT_EQ(context, api.get());
                                           finish = std::move(done);
                                       });
    const struct {
        const char* name;
        std::optional<QString> printer;
        std::optional<QString> token;
        QByteArray reply;
    } refused[] = {
        {"unknownPrinter", QStringLiteral("Nowhere"), Token, errorJson("Printer Not Connected")},
        {"noPrinter", std::nullopt, Token, errorJson("No Printer Specified")},
        {"noToken", QStringLiteral("Shipping Desk"), std::nullopt, errorJson("No Auth Token")},
        {"wrongToken", QStringLiteral("Shipping Desk"), QStringLiteral("Secret-Token-43"),
         errorJson("Invalid Auth Token")},
    };
    for (const auto& c : refused) {
        const auto reply = start(c.printer, c.token);
        EXPECT_EQ(reply->value_or("<no reply>"), c.reply) << c.name;
    }
    EXPECT_EQ(asked, QStringList());

    // The name as a client's query carries it, percent-encoded, in any letter case.
    const auto reply = start(QStringLiteral("shipping%20DESK"), Token);
    ASSERT_EQ(asked, QStringList{QStringLiteral("Shipping_Desk")});
    QCoreApplication::processEvents();
    EXPECT_FALSE(reply->has_value());
    PrinterCondition paperOut;
    paperOut.state = PrinterCondition::State::PaperOut;
    paperOut.reasons = QStringList{QStringLiteral("paper-out"), QStringLiteral("pause")};
    paperOut.labelsRemaining = 3;
    std::exchange(finish, {})(paperOut);
    EXPECT_EQ(reply->value_or("<no reply>"),
              R"({"LabelsRemaining":3,"Reasons":["paper-out","pause"],"State":"paper-out",)"
              R"("Status":"Success"})");

    // A printer that did not answer: unknown, and no count is made up.
    const auto unanswered = start(QStringLiteral("Back Room"), Token);
    EXPECT_EQ(asked.constLast(), QStringLiteral("Back_Room"));
    std::exchange(finish, {})(PrinterCondition{});
    EXPECT_EQ(unanswered->value_or("<no reply>"),
              R"({"Reasons":[],"State":"unknown","Status":"Success"})");
}

class PrintApiKeys : public PrintApi {
protected:
    void SetUp() override {
        PrintApi::SetUp();
        restart();
    }
    // A new interface on the same file, as after the program started again.
    void restart() {
        api.reset();
        api = web.printApi(std::make_unique<PrintKeys>(keysFile, clock));
    }

    ManualClock clock;
    QString keysFile = QDir(folders.root()).filePath(QStringLiteral("printKeys.json"));
};

const QByteArray Printed = R"({"Jobs":[],"Status":"Success"})";

struct KeyCase {
    const char* name;
    QByteArray first;  // the Print body of the first request
    QByteArray second; // and of the one that follows
    qint64 laterMs;    // how much later it comes
    bool printsAgain;
    QByteArray secondReply;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintKeyRepeats : public PrintApiKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PrintKeyRepeats, printOnceADayPerKey) {
    const KeyCase& c = GetParam();
    const QByteArray firstReply = call("POST", "Print", c.first, Token);
    const qsizetype firstPrinted = printed().size();
    clock.advanceMs(c.laterMs);
    EXPECT_EQ(call("POST", "Print", c.second, Token),
              c.secondReply.isEmpty() ? firstReply : c.secondReply);
    EXPECT_EQ(printed().size(), c.printsAgain ? 1 : 0) << "first printed " << firstPrinted;
}

constexpr qint64 Day = PrintKeys::KeepMs;

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintKeyRepeats,
    ::testing::Values(
        KeyCase{"sameKeyWithinADay", keyed(R"("order-7")"), keyed(R"("order-7")"), Day - 1, false,
                Printed},
        KeyCase{"sameKeyOtherLabelStillTheFirstReply", keyed(R"("order-7")"),
                keyed(R"("order-7")", "^XA^FDother^FS^XZ"), 0, false, Printed},
        KeyCase{"sameKeyADayLater", keyed(R"("order-7")"), keyed(R"("order-7")"), Day, true,
                Printed},
        KeyCase{"otherKey", keyed(R"("order-7")"), keyed(R"("order-8")"), 0, true, Printed},
        KeyCase{"keysInOtherLetterCaseDiffer", keyed(R"("Order-7")"), keyed(R"("order-7")"), 0,
                true, Printed},
        KeyCase{"numberAndTextOfItAreOneKey", keyed("7"), keyed(R"("7")"), 0, false, Printed},
        KeyCase{"key200Characters", keyed('"' + QByteArray(200, 'k') + '"'),
                keyed('"' + QByteArray(200, 'k') + '"'), 0, false, Printed},
        KeyCase{"noKeyPrintsEveryTime", keyed("null").replace(R"(,"Key":null)", ""),
                keyed("null").replace(R"(,"Key":null)", ""), 0, true, Printed},
        KeyCase{"emptyKeyIsNoKey", keyed(R"("")"), keyed(R"("")"), 0, true, Printed},
        KeyCase{
            "failedRequestGivesItsErrorAgain",
            R"({"Printer":"Nowhere","Data":"^XA^XZ","ContentType":"x-application/zpl","Key":"k"})",
            keyed(R"("k")"), 1000, false, errorJson("Printer Not Connected")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PrintApiKeys, repeatWhileTheFirstRunsWaitsForItsReply) {
    FaultyHttpServer held(FaultyHttpServer::Mode::Held, "^XA^FDfetched^FS^XZ");
    ASSERT_TRUE(held.listen());
    const QByteArray body = R"({"Printer":"Shipping Desk","Key":"retry-1","URL":")" +
                            held.url(QStringLiteral("/label.zpl")).toUtf8() + R"("})";
    QList<QByteArray> replies;
    const auto send = [&](const char* name) {
        api->handle(printRequest(body), [&replies, name](const QByteArray& reply) {
            replies.append(name + (" " + reply));
        });
    };
    send("first");
    ASSERT_TRUE(spinUntil([&] { return held.requests() == 1; }));
    send("repeat");
    EXPECT_EQ(replies, QList<QByteArray>());
    held.release();
    ASSERT_TRUE(spinUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies, (QList<QByteArray>{"first " + Printed, "repeat " + Printed}));
    // A repeat that fetched for itself would have been answered only after its own download.
    EXPECT_EQ(held.requests(), 1);
    EXPECT_EQ(printed(),
              QStringList{QStringLiteral("lpr -P Shipping_Desk -l: ^XA^FDfetched^FS^XZ")});
}

// Refused for now with nothing printed: the client's retry with the key is served, not refused
// again for a day.
TEST_F(PrintApiKeys, refusalForNowLetsTheKeyTryAgain) {
    FaultyHttpServer held(FaultyHttpServer::Mode::Held, "^XA^FDheld^FS^XZ");
    ASSERT_TRUE(held.listen());
    const QByteArray busy = R"({"Printer":"Shipping Desk","URL":")" +
                            held.url(QStringLiteral("/label.zpl")).toUtf8() + R"("})";
    int answered = 0;
    for (qsizetype i = 0; i < ::PrintApi::MaxDownloading; ++i)
        api->handle(printRequest(busy), [&answered](const QByteArray&) { ++answered; });
    const QByteArray fetchedKeyed = R"({"Printer":"Shipping Desk","Key":"order-10","URL":")" +
                                    held.url(QStringLiteral("/label.zpl")).toUtf8() + R"("})";
    EXPECT_EQ(call("POST", "Print", fetchedKeyed, Token),
              errorJson("Error getting url: 64 downloads are already running; "
                        "try again when they have finished."));
    held.release();
    ASSERT_TRUE(spinUntil([&] { return answered == ::PrintApi::MaxDownloading; }));
    printed();
    EXPECT_EQ(call("POST", "Print", fetchedKeyed, Token), Printed);
    EXPECT_EQ(printed(), QStringList{QStringLiteral("lpr -P Shipping_Desk -l: ^XA^FDheld^FS^XZ")});
}

TEST_F(PrintApiKeys, restartKeepsTheKeys) {
    EXPECT_EQ(call("POST", "Print", keyed(R"("before-restart")"), Token), Printed);
    EXPECT_EQ(printed().size(), 1);
    // A request still downloading when the program stops: nobody knows whether it will print.
    FaultyHttpServer held(FaultyHttpServer::Mode::Held, "^XA^FDheld^FS^XZ");
    ASSERT_TRUE(held.listen());
    api->handle(printRequest(R"({"Printer":"Shipping Desk","Key":"under-way","URL":")" +
                             held.url(QStringLiteral("/label.zpl")).toUtf8() + R"("})"),
                [](const QByteArray&) {});
    ASSERT_TRUE(spinUntil([&] { return held.requests() == 1; }));

    restart();
    clock.advanceMs(Day - 1000);
    EXPECT_EQ(call("POST", "Print", keyed(R"("before-restart")"), Token), Printed);
    EXPECT_EQ(call("POST", "Print", keyed(R"("under-way")"), Token),
              errorJson("Request With This Key Was Interrupted"));
    EXPECT_EQ(printed(), QStringList());
    EXPECT_EQ(call("POST", "Print", keyed(R"("after-restart")"), Token), Printed);
    EXPECT_EQ(printed().size(), 1);
}

// What the keys file holds: key -> whether it has a reply.
QMap<QString, bool> keysInFile(const QString& path) {
    QMap<QString, bool> keys;
    for (const QJsonValue& value : json(readAll(path)).array()) {
        const QJsonObject entry = value.toObject();
        keys.insert(entry[QStringLiteral("key")].toString(),
                    entry.contains(QStringLiteral("reply")));
    }
    return keys;
}

TEST_F(PrintApiKeys, fileDropsExpiredKeysAndKeepsTheNewestWithinItsBound) {
    api.reset();
    api = web.printApi(std::make_unique<PrintKeys>(keysFile, clock, 3));
    for (const char* key : {"a", "b", "c", "d"}) {
        EXPECT_EQ(call("POST", "Print", keyed('"' + QByteArray(key) + '"'), Token), Printed);
        clock.advanceMs(1000);
    }
    EXPECT_EQ(printed().size(), 4);
    EXPECT_EQ(keysInFile(keysFile), (QMap<QString, bool>{{QStringLiteral("b"), true},
                                                         {QStringLiteral("c"), true},
                                                         {QStringLiteral("d"), true}}));
    clock.advanceMs(Day - 2500); // "b" is a day old now, "c" and "d" are not
    EXPECT_EQ(call("POST", "Print", keyed(R"("e")"), Token), Printed);
    EXPECT_EQ(keysInFile(keysFile), (QMap<QString, bool>{{QStringLiteral("c"), true},
                                                         {QStringLiteral("d"), true},
                                                         {QStringLiteral("e"), true}}));
}

struct KeysFileCase {
    const char* name;
    std::function<bool(const QString& path)> make; // puts something in the file's place
};
void PrintTo(const KeysFileCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreadableKeysFile : public PrintApiKeys,
                           public ::testing::WithParamInterface<KeysFileCase> {};

TEST_P(UnreadableKeysFile, holdsNoKeysAndIsReplaced) {
    api.reset();
    ASSERT_TRUE(GetParam().make(keysFile));
    restart();
    EXPECT_EQ(call("POST", "Print", keyed(R"("k")"), Token), Printed);
    EXPECT_EQ(printed().size(), 1);
    // Read only once it is a regular file again: reading a FIFO or a device would not end.
    ASSERT_TRUE(QFileInfo(keysFile).isFile() && !QFileInfo(keysFile).isSymLink());
    EXPECT_EQ(keysInFile(keysFile), (QMap<QString, bool>{{QStringLiteral("k"), true}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableKeysFile,
    ::testing::Values(
        KeysFileCase{"notJson",
                     [](const QString& path) {
                         QFile file(path);
                         return file.open(QIODevice::WriteOnly) && file.write("[{\"key\":") > 0;
                     }},
        KeysFileCase{"entriesOfOtherShapes",
                     [](const QString& path) {
                         QFile file(path);
                         return file.open(QIODevice::WriteOnly) &&
                                file.write(R"([1,{"key":"k"},{"key":7,"at":1},{"at":"x"}])") > 0;
                     }},
        KeysFileCase{"fifo",
                     [](const QString& path) {
                         return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
                     }},
        KeysFileCase{
            "linkToAnEndlessDevice",
            [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
        KeysFileCase{"largerThanKeysMake",
                     [](const QString& path) {
                         QFile file(path);
                         return file.open(QIODevice::WriteOnly) &&
                                file.resize(PrintKeys::MaxFileBytes + 1);
                     }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- The token comparison ----

struct TokenCase {
    const char* name;
    QString given;
    QString configured;
    bool matches;
};

void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << c.name;
}

class TokenMatch : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenMatch, comparesLetterCaseAside) {
    EXPECT_EQ(::PrintApi::tokenMatches(GetParam().given, GetParam().configured),
              GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenMatch,
    ::testing::Values(
        TokenCase{"same", QStringLiteral("abc123"), QStringLiteral("abc123"), true},
        TokenCase{"otherLetterCase", QStringLiteral("ABC123"), QStringLiteral("abc123"), true},
        TokenCase{"oneCharacterDiffers", QStringLiteral("abc124"), QStringLiteral("abc123"), false},
        TokenCase{"longer", QStringLiteral("abc1234"), QStringLiteral("abc123"), false},
        TokenCase{"shorter", QStringLiteral("abc12"), QStringLiteral("abc123"), false},
        TokenCase{"emptySettingEmptyToken", QString(), QString(), false},
        TokenCase{"emptySettingAnyToken", QStringLiteral("x"), QString(), false},
        TokenCase{"nonAsciiLettersKeepTheirCase", QStringLiteral("É"), QStringLiteral("é"), false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
