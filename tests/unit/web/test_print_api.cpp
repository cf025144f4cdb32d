// SPDX-License-Identifier: GPL-3.0-or-later
// The print interface without sockets: requests go straight to PrintApi, against a catalog of
// fake CUPS queues whose label printers carry the project's PPDs, and a fake shell that takes
// the lpr commands.
#include "support/WebTestSupport.h"

#include "support/TestFolders.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace WebTest;

namespace {

const QString Token = QStringLiteral("Secret-Token-42");
using Driver = FakeCupsQueues::Driver;

// The suite carries the name of the class under test, which is ::PrintApi in here.
class PrintApi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FakeCupsQueues::installPpd(folders.driverFolder(),
                                               QStringLiteral("Shipping Desk"), 203));
        ASSERT_TRUE(
            FakeCupsQueues::installPpd(folders.driverFolder(), QStringLiteral("Back Room"), 300));
        web.cups.add(QStringLiteral("Shipping_Desk"), QStringLiteral("Shipping Desk"));
        web.cups.add(QStringLiteral("Office"), QStringLiteral("Office Laser"), Driver::Other, 600);
        web.cups.add(QStringLiteral("Back_Room"), QStringLiteral("Back Room"), Driver::Label, 300);
        // On the label driver, but its PPD never reached the driver folder.
        web.cups.add(QStringLiteral("Lost"), QStringLiteral("Lost Driver"));
        web.app.catalog().reload();
        web.app.set(QStringLiteral("WebService_Token"), Token);
        web.app.set(QStringLiteral("SelectedPrinter"), QStringLiteral("shipping desk"));
        web.app.set(QStringLiteral("SelectedSize"), QStringLiteral("w288h432"));
        web.app.fakeShell().takeCommandLines();
    }
    void TearDown() override {
        api.reset();
        EXPECT_EQ(web.app.alerts().take(), QStringList());
        for (const QString& path : std::as_const(printedFiles))
            QFile::remove(path);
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

    // "lpr -P QUEUE -l: BYTES" for each file handed to lpr since the last call, in order. A web
    // print keeps its file, so the bytes can be read from the path the command names.
    QStringList printed() {
        const QList<QStringList> commands = web.app.fakeShell().commands();
        web.app.fakeShell().takeCommandLines();
        QStringList jobs;
        for (const QStringList& words : commands) {
            if (words.value(0) != QLatin1String("lpr"))
                continue;
            printedFiles.append(words.constLast());
            jobs.append(words.mid(0, words.size() - 1).join(QLatin1Char(' ')) +
                        QStringLiteral(": ") + QString::fromUtf8(readAll(words.constLast())));
        }
        return jobs;
    }
    Batch& batch() { return web.app.batch(); }

    TestFolders folders;
    ApiServices web{folders.supportFolder()};
    std::unique_ptr<::PrintApi> api = web.printApi();
    QStringList printedFiles;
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
    web.app.catalog().reload();
    EXPECT_EQ(call("GET", "ListPrinters"), QByteArray("[]"));
}

TEST_F(PrintApi, listPrintersFollowsARebuiltTable) {
    EXPECT_EQ(json(call("GET", "ListPrinters")).array().size(), 3);
    web.cups.clear();
    web.cups.add(QStringLiteral("Shipping_Desk_2"), QStringLiteral("Shipping Desk"));
    web.app.catalog().reload();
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

TEST_F(PrintApi, sizeFoundButNoFileLeavesTheSizeSelected) {
    EXPECT_EQ(
        call("POST", "Print", R"({"Printer":"Shipping Desk","PaperSize":"4.00X4.00"})", Token),
        errorJson("File does not exist"));
    ASSERT_TRUE(batch().selection().size());
    EXPECT_EQ(batch().selection().size()->keyword(), QStringLiteral("w288h288"));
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

TEST_F(PrintApi, downloadThatFailsGivesFileDoesNotExistAtItsPath) {
    // Nothing listens on port 1 of loopback.
    const QByteArray reply = call(
        "POST", "Print", R"({"Printer":"Shipping Desk","URL":"http://127.0.0.1:1/a.zpl"})", Token);
    const QJsonObject object = json(reply).object();
    EXPECT_EQ(object[QStringLiteral("Status")].toString(), QStringLiteral("Error"));
    EXPECT_TRUE(object[QStringLiteral("ErrorDescription")].toString().startsWith(
        QStringLiteral("File does not exist")))
        << reply.constData();
    EXPECT_EQ(printed(), QStringList());
}

TEST_F(PrintApi, printedRequestPutsTheSizeOfTheSettingsBackAfterwards) {
    const QByteArray reply =
        call("POST", "Print",
             R"({"Printer":"Shipping Desk","PaperSize":"2.00x1.00","Data":"^XA^XZ",)"
             R"("ContentType":"x-application/zpl"})",
             Token);
    EXPECT_EQ(reply, QByteArray(R"({"Status":"Success"})"));
    EXPECT_EQ(printed(), QStringList{QStringLiteral("lpr -P Shipping_Desk -l: ^XA^XZ")});
    ASSERT_TRUE(batch().selection().size());
    EXPECT_EQ(batch().selection().size()->keyword(), QStringLiteral("w288h432"));
}

TEST_F(PrintApi, printRequestsRunOneAfterAnotherInArrivalOrder) {
    QList<QByteArray> replies;
    const auto send = [&](const char* name) {
        HttpRequest request;
        request.type = QStringLiteral("POST");
        request.path = QStringLiteral("Print");
        request.parameters.set(QStringLiteral("Auth-Token"), Token);
        request.body = QByteArray(R"({"Printer":"Shipping Desk","Notify":")") + name +
                       R"(","Data":"^XA^FD)" + name +
                       R"(^FS^XZ","ContentType":"x-application/zpl"})";
        // The title in force when a reply is written shows whether a later request had begun.
        api->handle(request, [this, &replies, name](const QByteArray& reply) {
            replies.append(name + QByteArray(" ") + reply + " during " +
                           batch().notifyTitle().toUtf8());
        });
    };
    send("first");
    send("second");
    ASSERT_TRUE(spinUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies, (QList<QByteArray>{R"(first {"Status":"Success"} during first)",
                                          R"(second {"Status":"Success"} during second)"}));
    EXPECT_EQ(printed(),
              (QStringList{QStringLiteral("lpr -P Shipping_Desk -l: ^XA^FDfirst^FS^XZ"),
                           QStringLiteral("lpr -P Shipping_Desk -l: ^XA^FDsecond^FS^XZ")}));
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
