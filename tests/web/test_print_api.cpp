// SPDX-License-Identifier: GPL-3.0-or-later
// The print interface without sockets: requests go straight to PrintAPI, against a printer table
// whose label printers carry the project's PPDs.
#include "WebTestSupport.h"

#include "printers/PaperSizes.h"
#include "printers/PrinterTable.h"
#include "printing/BatchState.h"
#include "support/RecordingAlerts.h"
#include "support/TestFolders.h"
#include "web/PrintAPI.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace WebTest;

namespace {

// Sends requests straight to PrintAPI as Web::Request objects and compares the exact reply bytes,
// with no socket in between. Each test starts from a fixture that resets the printing state,
// drains recorded alerts, and fills the global printer table with four printers: two label
// printers with PPDs, one printer that is not a label printer, and one label printer without a
// PPD. The fixture also sets the token, selected printer and selected size in a Prefs object,
// which the API reads through a lambda. A parameterised table maps requests to replies, while
// separate tests check what is left in Printing::state(), the order of print jobs and that
// settings stay untouched. A last table checks Web::tokenMatches on its own.
const QString Token = QStringLiteral("Secret-Token-42");

// Builds a shared printer record. The label flag is what ListPrinters filters on, since Office
// Laser is the only printer left out of its list. A null ppd leaves PPDFile unset, which gives "No
// Sizes Found" for Office Laser. Otherwise the PPD is read from the source tree's driver
// resources.
PrinterRef printer(const char* description, const char* queue, bool label, const char* ppd) {
    auto record = std::make_shared<QuillmerePrinter>();
    record->ExternalName = QString::fromUtf8(description);
    record->InternalName = QString::fromUtf8(queue);
    record->QuillmereDriver = label;
    if (ppd)
        record->PPDFile =
            QStringLiteral(SKELVANE_SOURCE_DIR "/resources/driver/") + QString::fromUtf8(ppd);
    return record;
}

class PrintApiTest : public ::testing::Test {
protected:
    // Resets state and alerts so that nothing leaks in from an earlier test. AvailablePrinters
    // returns the global table by reference, and assigning a fresh table empties it. Insertion
    // order is the order ListPrinters reports. The setting "shipping desk" is lower case on
    // purpose: SelectedPrinter still finds "Shipping Desk", so the name lookup ignores letter
    // case. w288h432 is the size that Print restores after a job.
    void SetUp() override {
        Printing::resetState();
        RecordingAlerts::take();
        PrinterTable& table = Printers::AvailablePrinters();
        table = PrinterTable();
        table.insert(printer("Shipping Desk", "Shipping_Desk", true, "quillmere-zpl-203.ppd"));
        table.insert(printer("Office Laser", "Office", false, nullptr));
        table.insert(printer("Back Room", "Back_Room", true, "quillmere-zpl-300.ppd"));
        table.insert(printer("Lost Driver", "Lost", true, nullptr));
        prefs.set(QStringLiteral("WebService_Token"), Token);
        prefs.set(QStringLiteral("SelectedPrinter"), QStringLiteral("shipping desk"));
        prefs.set(QStringLiteral("SelectedSize"), QStringLiteral("w288h432"));
    }
    // Empties the global table so that other suites never see these printers.
    void TearDown() override {
        Printers::AvailablePrinters() = PrinterTable();
        Printing::resetState();
    }

    // The reply body; the event loop runs until the interface answers.
    QByteArray call(const char* method, const char* path, const QByteArray& body = {},
                    std::optional<QString> token = std::nullopt) {
        // A nullopt token adds no Auth-Token parameter at all, while an empty QString adds an
        // empty one; both get "No Auth Token".
        Web::Request request;
        request.type = QString::fromUtf8(method);
        request.path = QString::fromUtf8(path);
        if (token)
            request.parameters.set(QStringLiteral("Auth-Token"), *token);
        request.body = body;
        std::optional<QByteArray> reply;
        // handle may answer after it returns, so the event loop is spun until the callback has
        // stored the body.
        api.handle(request, [&reply](const QByteArray& answer) { reply = answer; });
        spinUntil([&reply] { return reply.has_value(); });
        // If spinning stops without an answer, the marker turns the hang into a readable mismatch.
        return reply.value_or("<no reply>");
    }

    // The fixture owns the settings. Because the API gets a getter rather than a copy, a prefs.set
    // inside a test body takes effect on the next call.
    Prefs prefs;
    // Declared after prefs, so the captured fixture's settings exist before the API is built.
    PrintAPI api{[this]() -> const Prefs& { return prefs; }};
};

// Keys are in alphabetical order, matching the compact JSON the API writes byte for byte. The
// description is pasted in unescaped, so it must not contain a quote.
QByteArray errorJson(const char* description) {
    return QByteArray(R"({"ErrorDescription":")") + description + R"(","Status":"Error"})";
}

// ---- Replies by request, as a table ----

struct ApiCase {
    const char* name;
    const char* method;
    const char* path;
    QByteArray body;
    // nullopt sends no Auth-Token parameter; an empty string sends an empty one.
    std::optional<QString> token;
    // An empty reply means the API answered with an empty body.
    QByteArray reply; // compact JSON, members in key order
};

// gtest prints parameters with this, so a failure names the case instead of dumping its bytes.
void PrintTo(const ApiCase& c, std::ostream* os) {
    *os << c.name;
}

class ApiReplies : public PrintApiTest, public ::testing::WithParamInterface<ApiCase> {};

TEST_P(ApiReplies, answerAsListed) {
    const ApiCase& c = GetParam();
    EXPECT_EQ(call(c.method, c.path, c.body, c.token), c.reply);
}

// The sizes of the 203 dpi PPD, in file order. In each pair the display name is the keyword's
// points divided by 72, e.g. w162h90 gives 162/72 = 2.25 and 90/72 = 1.25.
const QByteArray Sizes203 =
    R"([{"DisplayName":"4.00x6.00","InternalName":"w288h432"},{"DisplayName":"2.25x1.25","InternalName":"w162h90"},)"
    R"({"DisplayName":"2.00x1.00","InternalName":"w144h72"},{"DisplayName":"4.00x4.00","InternalName":"w288h288"},)"
    R"({"DisplayName":"4.00x2.00","InternalName":"w288h144"}])";

// The cases show that Print checks the token first, then the body, then the printer and size, then
// the file. The size must be given by its display name, since "w288h432" is not found. With no
// Data and no URL the reply is "File does not exist". A method that does not fit its path, or a
// path that is unknown, gets an empty body. The last lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApiReplies,
    ::testing::Values(
        ApiCase{"listPrinters_labelPrintersInTableOrder",
                "GET",
                "ListPrinters",
                {},
                std::nullopt,
                R"([{"DisplayName":"Shipping Desk","PrinterName":"Shipping_Desk"},)"
                R"({"DisplayName":"Back Room","PrinterName":"Back_Room"},)"
                R"({"DisplayName":"Lost Driver","PrinterName":"Lost"}])"},
        ApiCase{
            "methodAndPath_anyLetterCase",
            "get",
            "selectedprinter",
            {},
            std::nullopt,
            R"({"DisplayName":"Shipping Desk","PrinterName":"Shipping_Desk","Status":"Success"})"},
        ApiCase{"paperSizes_inPpdOrder", "POST", "PaperSizes", R"({"Printer":"SHIPPING DESK"})",
                std::nullopt, Sizes203},
        ApiCase{"paperSizes_emptyObject", "POST", "PaperSizes", "{}", std::nullopt,
                errorJson("No Printer Specified")},
        ApiCase{"paperSizes_unknownPrinter", "POST", "PaperSizes", R"({"Printer":"Nowhere"})",
                std::nullopt, errorJson("Printer Not Found")},
        ApiCase{"paperSizes_printerWithoutPpd", "POST", "PaperSizes",
                R"({"Printer":"Office Laser"})", std::nullopt, errorJson("No Sizes Found")},
        ApiCase{"paperSizes_notAnObject", "POST", "PaperSizes", R"(["Printer"])", std::nullopt,
                errorJson("Request Body Is Not A JSON Object")},
        ApiCase{"paperSizes_notJson", "POST", "PaperSizes", "Printer=Shipping", std::nullopt,
                errorJson("Request Body Is Not A JSON Object")},
        ApiCase{"printerConnected_alwaysNotFound", "POST", "PrinterConnected", "{}", std::nullopt,
                errorJson("Function Not Found")},
        ApiCase{"print_withoutToken", "POST", "Print", R"({"Printer":"Shipping Desk"})",
                std::nullopt, errorJson("No Auth Token")},
        ApiCase{"print_emptyToken", "POST", "Print", R"({"Printer":"Shipping Desk"})", QString(),
                errorJson("No Auth Token")},
        ApiCase{"print_wrongToken", "POST", "Print", R"({"Printer":"Shipping Desk"})",
                QStringLiteral("Secret-Token-43"), errorJson("Invalid Auth Token")},
        ApiCase{"print_tokenPrefix", "POST", "Print", R"({"Printer":"Shipping Desk"})",
                QStringLiteral("Secret-Token-4"), errorJson("Invalid Auth Token")},
        ApiCase{"print_notAnObject", "POST", "Print", "[]", Token,
                errorJson("Request Body Is Not A JSON Object")},
        ApiCase{"print_emptyBody",
                "POST",
                "Print",
                {},
                Token,
                errorJson("Request Body Is Not A JSON Object")},
        ApiCase{"print_unknownPrinter", "POST", "Print", R"({"Printer":"Nowhere","Data":"^XA^XZ"})",
                Token, errorJson("Printer Not Connected")},
        ApiCase{
            "print_sizeKeywordIsNoDisplayName", "POST", "Print",
            R"({"Printer":"Shipping Desk","PaperSize":"w288h432","Data":"x","ContentType":"x-application/zpl"})",
            Token, errorJson("Size Not Found")},
        ApiCase{"print_sizeOfPrinterWithoutPpd", "POST", "Print",
                R"({"Printer":"Office Laser","PaperSize":"4.00x6.00"})", Token,
                errorJson("No Sizes Found")},
        ApiCase{"print_sizeWithoutPrinter", "POST", "Print", R"({"PaperSize":"4.00x6.00"})", Token,
                errorJson("No Sizes Found")},
        ApiCase{"print_noFileGiven", "POST", "Print", R"({"Printer":"Shipping Desk"})", Token,
                errorJson("File does not exist")},
        ApiCase{"print_dataWithoutContentType", "POST", "Print",
                R"({"Printer":"Shipping Desk","Data":"^XA^XZ"})", Token,
                errorJson("No ContentType For Data")},
        ApiCase{"deleteMethod_emptyBody", "DELETE", "Print", {}, Token, {}},
        ApiCase{"getOfPostPath_emptyBody", "GET", "PaperSizes", {}, std::nullopt, {}},
        ApiCase{"postOfGetPath_emptyBody", "POST", "ListPrinters", {}, std::nullopt, {}},
        ApiCase{"unknownPath_emptyBody", "GET", "favicon.ico", {}, std::nullopt, {}},
        ApiCase{"preflight_emptyBody", "OPTIONS", "Print", {}, std::nullopt, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- Behaviours around the table ----

TEST_F(PrintApiTest, listPrinters_noLabelPrinters_emptyArray) {
    // A table with no label printer gives an empty array, not an error.
    Printers::AvailablePrinters() = PrinterTable();
    Printers::AvailablePrinters().insert(printer("Office Laser", "Office", false, nullptr));
    EXPECT_EQ(call("GET", "ListPrinters"), QByteArray("[]"));
}

// The API reads the table on each request; the rebuilt table's new queue name shows up without
// rebuilding the API.
TEST_F(PrintApiTest, listPrinters_followsARebuiltTable) {
    EXPECT_EQ(json(call("GET", "ListPrinters")).array().size(), 3);
    PrinterTable rebuilt;
    rebuilt.insert(printer("Shipping Desk", "Shipping_Desk_2", true, "quillmere-zpl-203.ppd"));
    Printers::AvailablePrinters() = rebuilt;
    EXPECT_EQ(call("GET", "ListPrinters"),
              QByteArray(R"([{"DisplayName":"Shipping Desk","PrinterName":"Shipping_Desk_2"}])"));
}

// A setting that names a printer that is not a label printer is reported as "Not Set" with Status
// Success, not as an error.
TEST_F(PrintApiTest, selectedPrinter_settingNamesNonLabelPrinter_notSet) {
    prefs.set(QStringLiteral("SelectedPrinter"), QStringLiteral("Office Laser"));
    EXPECT_EQ(
        call("GET", "SelectedPrinter"),
        QByteArray(R"({"DisplayName":"Not Set","PrinterName":"Not Set","Status":"Success"})"));
}

// Notify and Sender reach Printing::state() before the printer lookup fails, so they survive the
// error.
TEST_F(PrintApiTest, unknownPrinter_notifyAndSenderAreStillTakenOver) {
    EXPECT_EQ(
        call("POST", "Print", R"({"Printer":"Nowhere","Notify":"Order 7","Sender":"Shop"})", Token),
        errorJson("Printer Not Connected"));
    EXPECT_EQ(Printing::state().notifyTitle, QStringLiteral("Order 7"));
    EXPECT_EQ(Printing::state().sender, QStringLiteral("Shop"));
}

// The size match ignores letter case, so "4.00X4.00" finds w288h288. The chosen size stays in the
// state when the later file step fails.
TEST_F(PrintApiTest, sizeFoundButNoFile_selectedSizeStaysSet) {
    EXPECT_EQ(
        call("POST", "Print", R"({"Printer":"Shipping Desk","PaperSize":"4.00X4.00"})", Token),
        errorJson("File does not exist"));
    ASSERT_TRUE(Printing::state().selectedSize);
    EXPECT_EQ(Printing::state().selectedSize->InternalName, QStringLiteral("w288h288"));
}

// An upper-case copy of the token gets past authentication and fails only at the file step.
TEST_F(PrintApiTest, tokenInOtherLetterCase_isAccepted) {
    EXPECT_EQ(call("POST", "Print", R"({"Printer":"Shipping Desk"})", Token.toUpper()),
              errorJson("File does not exist"));
}

// An empty configured token refuses every token, so Print cannot be used until a token is set.
TEST_F(PrintApiTest, emptyTokenSetting_refusesEveryToken) {
    prefs.set(QStringLiteral("WebService_Token"), QString());
    EXPECT_EQ(call("POST", "Print", R"({"Printer":"Shipping Desk"})", QStringLiteral("anything")),
              errorJson("Invalid Auth Token"));
}

// Only the prefix is checked, because whatever follows it in the description may vary.
TEST_F(PrintApiTest, downloadThatFails_fileDoesNotExistAtItsPath) {
    TestFolders folders;
    // Nothing listens on port 1 of loopback.
    const QByteArray reply = call(
        "POST", "Print", R"({"Printer":"Shipping Desk","URL":"http://127.0.0.1:1/a.zpl"})", Token);
    const QJsonObject object = json(reply).object();
    EXPECT_EQ(object[QStringLiteral("Status")].toString(), QStringLiteral("Error"));
    EXPECT_TRUE(object[QStringLiteral("ErrorDescription")].toString().startsWith(
        QStringLiteral("File does not exist")))
        << reply.constData();
}

// The job asked for 2.00x1.00 (w144h72), but after success the state holds the SelectedSize
// setting w288h432 again.
TEST_F(PrintApiTest, printedRequest_sizeBackToTheSettingsAfterwards) {
    TestFolders folders;
    const QByteArray reply =
        call("POST", "Print",
             R"({"Printer":"Shipping Desk","PaperSize":"2.00x1.00","Data":"^XA^XZ",)"
             R"("ContentType":"x-application/zpl"})",
             Token);
    EXPECT_EQ(reply, QByteArray(R"({"Status":"Success"})"));
    ASSERT_TRUE(Printing::state().selectedSize);
    EXPECT_EQ(Printing::state().selectedSize->InternalName, QStringLiteral("w288h432"));
}

// Both requests are handed over before the loop runs. Each reply records the notify title in force
// at that moment, so "first ... during first" shows the second request had not yet begun when the
// first one answered.
TEST_F(PrintApiTest, printRequests_runOneAfterAnotherInArrivalOrder) {
    TestFolders folders;
    QList<QByteArray> replies;
    const auto send = [&](const char* name) {
        Web::Request request;
        request.type = QStringLiteral("POST");
        request.path = QStringLiteral("Print");
        request.parameters.set(QStringLiteral("Auth-Token"), Token);
        request.body = QByteArray(R"({"Printer":"Shipping Desk","Notify":")") + name +
                       R"(","Data":"^XA^XZ","ContentType":"x-application/zpl"})";
        // The title in force when a reply is written shows whether a later request had begun.
        api.handle(request, [&replies, name](const QByteArray& reply) {
            // Name, reply and current title go into one line, so a single list comparison checks
            // both the order and the overlap.
            replies.append(name + QByteArray(" ") + reply + " during " +
                           Printing::state().notifyTitle.toUtf8());
        });
    };
    send("first");
    send("second");
    ASSERT_TRUE(spinUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies, (QList<QByteArray>{R"(first {"Status":"Success"} during first)",
                                          R"(second {"Status":"Success"} during second)"}));
}

// Goes through every endpoint, on both a success path and a failure path, and then checks that the
// API only read the settings.
TEST_F(PrintApiTest, settingsAreNeverChanged) {
    TestFolders folders;
    const auto before = prefs.entries();
    call("GET", "ListPrinters");
    call("GET", "SelectedPrinter");
    call("POST", "PaperSizes", R"({"Printer":"Back Room"})");
    call(
        "POST", "Print",
        R"({"Printer":"Back Room","PaperSize":"4.00x6.00","Data":"^XA^XZ","ContentType":"x-application/zpl"})",
        Token);
    call("POST", "Print", R"({"Printer":"Nowhere"})", Token);
    EXPECT_EQ(prefs.entries(), before);
}

// ---- The token comparison ----

struct TokenCase {
    const char* name;
    QString given;
    QString configured;
    // The expected result of Web::tokenMatches for this pair.
    bool matches;
};

// Prints only the case name in gtest output.
void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << c.name;
}

// Needs none of the printer fixture, since tokenMatches is a free function.
class TokenMatch : public ::testing::TestWithParam<TokenCase> {};

// Only ASCII letters compare case-insensitively ("É" differs from "é"). The lengths must be equal,
// and an empty configured token never matches, not even an empty one.
TEST_P(TokenMatch, comparesLetterCaseAside) {
    EXPECT_EQ(Web::tokenMatches(GetParam().given, GetParam().configured), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenMatch,
    ::testing::Values(
        TokenCase{"same", QStringLiteral("abc123"), QStringLiteral("abc123"), true},
        TokenCase{"otherLetterCase", QStringLiteral("ABC123"), QStringLiteral("abc123"), true},
        TokenCase{"oneCharacterDiffers", QStringLiteral("abc124"), QStringLiteral("abc123"), false},
        TokenCase{"longer", QStringLiteral("abc1234"), QStringLiteral("abc123"), false},
        TokenCase{"shorter", QStringLiteral("abc12"), QStringLiteral("abc123"), false},
        TokenCase{"emptySetting_emptyToken", QString(), QString(), false},
        TokenCase{"emptySetting_anyToken", QStringLiteral("x"), QString(), false},
        TokenCase{"nonAsciiLettersKeepTheirCase", QStringLiteral("É"), QStringLiteral("é"), false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
