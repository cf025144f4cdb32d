// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PaperSizes.h"
#include "printers/PrinterDiscovery.h"
#include "printers/PrinterTable.h"
#include "support/RecordingAlerts.h"
#include "support/Rig.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
using namespace Printers;

// One parameter row shared by the three suites below: a case name, the command output fed in, and
// the result expected from it.
struct OutputCase {
    const char* name;
    QString output;
    QString expected;
};
// Prints only the case name, so a failed case is reported by name instead of by its output text.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}
// Builds each instance's test name from its case name, so names must be valid identifiers and
// unique within a suite.
const auto caseName = [](const auto& testInfo) { return std::string(testInfo.param.name); };

class QueueNames : public ::testing::TestWithParam<OutputCase> {};
TEST_P(QueueNames, lastWordBeforeTheFirstColon) {
    EXPECT_EQ(Discovery::queueName(GetParam().output), GetParam().expected);
}
// queueName returns the last word before the first colon: "noColon" gives the last word of the
// whole text, "colonFirst" gives empty, and a leading line feed is skipped.
INSTANTIATE_TEST_SUITE_P(
    Lines, QueueNames,
    ::testing::Values(
        OutputCase{"plain", QStringLiteral("device for Label_4x6: socket://10.0.0.5:9100"),
                   QStringLiteral("Label_4x6")},
        OutputCase{"empty", QString(), QString()},
        OutputCase{"blank", QStringLiteral("   \t"), QString()},
        OutputCase{"noColon", QStringLiteral("garbage words here"), QStringLiteral("here")},
        OutputCase{"colonFirst", QStringLiteral(": socket://x"), QString()},
        OutputCase{"lineFeedLeftover", QStringLiteral("\ndevice for Q1: ipp://h/q"),
                   QStringLiteral("Q1")}),
    caseName);

class Descriptions : public ::testing::TestWithParam<OutputCase> {};
TEST_P(Descriptions, readFromPrinterInfo) {
    EXPECT_EQ(Discovery::description(GetParam().output), GetParam().expected);
}
// description reads the printer-info value; a quoted value ends at the next single quote, so
// "Bob's" stops at "Bob", an unclosed quote takes the rest, and a missing key gives empty.
INSTANTIATE_TEST_SUITE_P(
    Outputs, Descriptions,
    ::testing::Values(
        OutputCase{"quoted",
                   QStringLiteral("copies=1 printer-info='Shipping Desk 4' printer-location"),
                   QStringLiteral("Shipping Desk 4")},
        OutputCase{"bare", QStringLiteral("copies=1 printer-info=Backroom printer-is-shared=true"),
                   QStringLiteral("Backroom")},
        OutputCase{"unescapedQuote", QStringLiteral("printer-info='Bob's \"Desk\" #2' x=1"),
                   QStringLiteral("Bob")},
        OutputCase{"missing", QStringLiteral("copies=1 device-uri=socket://x"), QString()},
        OutputCase{"empty", QString(), QString()},
        OutputCase{"unterminatedQuote", QStringLiteral("printer-info='Half"),
                   QStringLiteral("Half")}),
    caseName);

class Resolutions : public ::testing::TestWithParam<OutputCase> {};
TEST_P(Resolutions, markedDefaultOfTheResolutionOption) {
    EXPECT_EQ(Discovery::resolution(GetParam().output), GetParam().expected);
}
// resolution takes the starred value on the Resolution line only; stars on other lines are
// ignored, a trailing carriage return is dropped, and a line with no star or an lpoptions error
// gives empty.
INSTANTIATE_TEST_SUITE_P(
    Listings, Resolutions,
    ::testing::Values(
        OutputCase{
            "secondMarked",
            QStringLiteral(
                "PageSize/Media Size: *w288h432\nResolution/Resolution: 203dpi *300dpi\nX/Y: *a"),
            QStringLiteral("300dpi")},
        OutputCase{"lastOnLine", QStringLiteral("Resolution/Resolution: *203dpi"),
                   QStringLiteral("203dpi")},
        OutputCase{"crlf", QStringLiteral("Resolution/Resolution: *203dpi 300dpi\r\nZ/Z: *b\r\n"),
                   QStringLiteral("203dpi")},
        OutputCase{"noStar", QStringLiteral("Resolution/Resolution: 203dpi 300dpi\nX/Y: *a"),
                   QString()},
        OutputCase{"noOption", QStringLiteral("PageSize/Media Size: *w288h432"), QString()},
        OutputCase{"unableToGetPPD",
                   QStringLiteral("lpoptions: Unable to get PPD file for Q: Not Found"),
                   QString()}),
    caseName);

// The marker option set to *Yes makes a printer a Quillmere one, except when its name ends in "-
// labeller"; a listing without the marker gives false.
TEST(Discovery, driverMarkerAndTheLabellerException) {
    const QString listing = QStringLiteral("quillmerelabelv1/Quillmere label driver: *Yes\n");
    EXPECT_TRUE(Discovery::isQuillmereDriver(listing, QStringLiteral("Desk")));
    EXPECT_FALSE(Discovery::isQuillmereDriver(listing, QStringLiteral("Desk - labeller")));
    EXPECT_FALSE(Discovery::isQuillmereDriver(QStringLiteral("Resolution/R: *203dpi"),
                                              QStringLiteral("Desk")));
    // Pins the marker's length at 16 UTF-16 units.
    EXPECT_EQ(QString::fromUtf16(DriverMarker).size(), 16);
}

// ppdFileName strips every space, dash and colon and appends ".PPD", so "Shipping Desk - 4" gives
// "ShippingDesk4.PPD" and an empty name gives ".PPD".
TEST(Discovery, ppdFileNamesDropSpacesDashesAndColons) {
    EXPECT_EQ(Discovery::ppdFileName(QStringLiteral("Shipping Desk - 4")),
              QStringLiteral("ShippingDesk4.PPD"));
    EXPECT_EQ(Discovery::ppdFileName(QStringLiteral(" a:b ")), QStringLiteral("ab.PPD"));
    EXPECT_EQ(Discovery::ppdFileName(QString()), QStringLiteral(".PPD"));
}

TEST(Discovery, ppdLookupOrderAndLetterCase) {
    TestFolders folders;
    const QString drivers = QDir(folders.root()).filePath(QStringLiteral("drivers"));
    const QString cups = QDir(folders.root()).filePath(QStringLiteral("cups-ppd"));
    // The CUPS copy is written while the driver folder does not exist yet.
    folders.writeFile(QStringLiteral("cups-ppd/InCups.PPD"), "*PPD-Adobe");
    // No driver folder: CUPS's folder is not consulted either.
    EXPECT_FALSE(Discovery::findPPD(QStringLiteral("InCups.PPD"), {drivers}, cups));
    // Creating this file also creates the driver folder, and its lower-case name must still match.
    folders.writeFile(QStringLiteral("drivers/shippingdesk4.ppd"), "*PPD-Adobe");
    // Driver folders are searched first and matched regardless of letter case; the returned path
    // keeps the spelling on disk.
    EXPECT_EQ(Discovery::findPPD(QStringLiteral("ShippingDesk4.PPD"), {drivers}, cups),
              QDir(drivers).filePath(QStringLiteral("shippingdesk4.ppd")));
    // Once the driver folder exists, a name not found there falls back to the CUPS folder.
    EXPECT_EQ(Discovery::findPPD(QStringLiteral("InCups.PPD"), {drivers}, cups),
              QDir(cups).filePath(QStringLiteral("InCups.PPD")));
    EXPECT_FALSE(Discovery::findPPD(QStringLiteral("Nowhere.PPD"), {drivers}, cups));
    // A name that climbs out of the folder with "../" is not followed.
    EXPECT_FALSE(Discovery::findPPD(QStringLiteral("../cups-ppd/InCups.PPD"), {drivers}, cups));
}

// Discovery against queues of a CUPS server of this test's own, so the table holds exactly them.
TEST(DiscoveryWithCups, tableHoldsWhatTheQueuesSay) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::PrivateCups cups;
    ASSERT_TRUE(cups.ok());
    // The second argument becomes the description the table is keyed by, and the third the
    // resolution the queue reports.
    Rig::LabelQueue spaced(QStringLiteral("Desk_A"), QStringLiteral("Shipping Desk - 4"), 300);
    Rig::LabelQueue oneWord(QStringLiteral("Back"), QStringLiteral("Backroom"), 203);
    Rig::LabelQueue labeller(QStringLiteral("Lab"), QStringLiteral("Front - Labeller"), 203);
    // Two queues share the description "Twin" to show how a duplicate is settled.
    Rig::LabelQueue twinFirst(QStringLiteral("Twin1"), QStringLiteral("Twin"), 203);
    Rig::LabelQueue twinSecond(QStringLiteral("Twin2"), QStringLiteral("Twin"), 300);
    ASSERT_TRUE(spaced.ok() && oneWord.ok() && labeller.ok() && twinFirst.ok() && twinSecond.ok());
    // The process id keeps this driverless queue's name apart from other runs; it is made with
    // lpadmin directly and has no PPD.
    const QString rawQueue = QStringLiteral("Plain_%1").arg(QCoreApplication::applicationPid());
    ASSERT_EQ(Rig::run(QStringLiteral("lpadmin -p %1 -E -v socket://127.0.0.1:9 -D 'No Driver'")
                           .arg(rawQueue)),
              0);

    // LoadPrinters fills the shared table that AvailablePrinters returns.
    LoadPrinters();
    const PrinterTable& table = AvailablePrinters();
    // "lpstat -v" lists queues by name; the second "Twin" queue replaces the first.
    EXPECT_EQ(table.descriptions(),
              QList<QString>({QStringLiteral("Backroom"), QStringLiteral("Shipping Desk - 4"),
                              QStringLiteral("Front - Labeller"), QStringLiteral("No Driver"),
                              QStringLiteral("Twin")}));

    // Lookup by description ignores letter case.
    const PrinterRef desk = table.value(QStringLiteral("shipping desk - 4"));
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->InternalName, spaced.queue());
    EXPECT_TRUE(desk->QuillmereDriver);
    EXPECT_EQ(desk->Resolution, QStringLiteral("300dpi"));
    // The PPD path is the driver folder plus the name ppdFileName makes from the description.
    EXPECT_EQ(desk->PPDFile,
              QDir(folders.driverFolder()).filePath(QStringLiteral("ShippingDesk4.PPD")));

    EXPECT_EQ(table.value(QStringLiteral("Backroom"))->Resolution, QStringLiteral("203dpi"));
    // Its name ends in "Labeller", so the driver check reports false.
    EXPECT_FALSE(table.value(QStringLiteral("Front - Labeller"))->QuillmereDriver);
    EXPECT_EQ(table.value(QStringLiteral("Twin"))->InternalName, twinSecond.queue());

    const PrinterRef plain = table.value(QStringLiteral("No Driver"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->QuillmereDriver);
    EXPECT_TRUE(plain->Resolution.isEmpty());
    // Nothing matched the driverless queue, so it has no resolution and no PPD file.
    EXPECT_FALSE(plain->PPDFile);
    // Removes the extra queue and drops any alerts discovery raised for it, so later tests start
    // clean.
    Rig::run(QStringLiteral("lpadmin -x ") + rawQueue);
    RecordingAlerts::take();
}

TEST(DiscoveryWithCups, noQueuesGivesAnEmptyTableAndTheShellAlert) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::PrivateCups cups;
    ASSERT_TRUE(cups.ok());
    RecordingAlerts::take();
    // With no queues the listing command fails with status 1, the table stays empty and exactly
    // one alert reports it.
    LoadPrinters();
    EXPECT_TRUE(AvailablePrinters().isEmpty());
    const QStringList alerts = RecordingAlerts::take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().startsWith(QStringLiteral("Error: 1\r\r")))
        << qPrintable(alerts.first());
}

// Sizes come in file order with two-decimal names, while Width and Height are whole inches cut
// down from points: w162h90 is 162/72 = 2.25 and 90/72 = 1.25, giving 2 and 1.
TEST(PaperSizes, realPPDGivesItsSizesInOrderWithWholeInches) {
    QFile ppd(QStringLiteral(SKELVANE_SOURCE_DIR "/resources/driver/quillmere-zpl-203.ppd"));
    ASSERT_TRUE(ppd.open(QIODevice::ReadOnly));
    const QList<PaperSizeRef> sizes = parsePaperSizes(QString::fromUtf8(ppd.readAll()));
    ASSERT_EQ(sizes.size(), 5);
    const struct {
        const char* keyword;
        const char* name;
        double width, height;
    } expected[] = {{"w288h432", "4.00x6.00", 4, 6},
                    {"w162h90", "2.25x1.25", 2, 1},
                    {"w144h72", "2.00x1.00", 2, 1},
                    {"w288h288", "4.00x4.00", 4, 4},
                    {"w288h144", "4.00x2.00", 4, 2}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sizes[i]->InternalName, QLatin1String(expected[i].keyword));
        EXPECT_EQ(sizes[i]->Name, QLatin1String(expected[i].name));
        EXPECT_EQ(sizes[i]->Width, expected[i].width);
        EXPECT_EQ(sizes[i]->Height, expected[i].height);
    }
}

// Only *PageSize lines inside the OpenUI *PageSize block count, so the lone line in the second
// call and the "After" line past CloseUI give nothing.
TEST(PaperSizes, oddPPDTextNeverFails) {
    EXPECT_TRUE(parsePaperSizes(QString()).isEmpty());
    EXPECT_TRUE(
        parsePaperSizes(QStringLiteral("*PageSize w1h1/x: \"<</PageSize[1 1]>>\"")).isEmpty());
    const QList<PaperSizeRef> odd = parsePaperSizes(
        QStringLiteral("*OpenUI *PageSize/Media: PickOne\r\n*DefaultPageSize: w203h100\r\n"
                       "*PageSize w203h100/Odd: \"<</PageSize[203 100]>>\"\r\n"
                       "*PageSize noslash\r\n"
                       "*PageSize w7/Two: \"<</PageSize[72  72]>>\"\r\n"
                       "*pagesize w9/Broken\r\n"
                       "*PageSize w1/Huge: \"<</PageSize[1e308 -99999999999999999999999]>>\"\r\n"
                       "*CloseUI: *PageSize\r\n*PageSize w5/After: \"<</PageSize[360 360]>>\""));
    // The five entries are Odd, noslash, Two, Broken and Huge; the *DefaultPageSize line is not a
    // size.
    ASSERT_EQ(odd.size(), 5);
    // 203/72 is about 2.8 and 100/72 about 1.39, cut to 2 and 1.
    EXPECT_EQ(odd[0]->Width, 2);
    EXPECT_EQ(odd[0]->Height, 1);
    // A keyword with no slash is kept whole as the internal name with an empty display name.
    EXPECT_EQ(odd[1]->InternalName, QStringLiteral("noslash"));
    EXPECT_EQ(odd[1]->Name, QString());
    EXPECT_EQ(odd[2]->Width, 1);
    EXPECT_EQ(odd[2]->Height, 0); // the double space leaves an empty second number
    // The lower-case *pagesize keyword is still read, and a line without bracketed numbers gives
    // zero width.
    EXPECT_EQ(odd[3]->Width, 0);
    EXPECT_EQ(odd[3]->Name, QStringLiteral("Broken"));
}

TEST(PaperSizes, listingSelectsTheSizeOfTheSettings) {
    TestFolders folders;
    const QString ppd =
        QStringLiteral(SKELVANE_SOURCE_DIR "/resources/driver/quillmere-zpl-203.ppd");
    PrinterTable table;
    auto withPPD = std::make_shared<QuillmerePrinter>();
    withPPD->ExternalName = QStringLiteral("Desk");
    withPPD->InternalName = QStringLiteral("Desk_q");
    withPPD->PPDFile = ppd;
    auto withoutPPD = std::make_shared<QuillmerePrinter>();
    withoutPPD->ExternalName = QStringLiteral("Bare");
    withoutPPD->InternalName = QStringLiteral("Bare_q");
    table.insert(withPPD);
    table.insert(withoutPPD);
    // Replaces the shared table for this test; it is emptied again at the end.
    AvailablePrinters() = table;

    Prefs prefs;
    // Printer and size names in the settings match regardless of letter case.
    prefs.set(QStringLiteral("SelectedPrinter"), QStringLiteral("desk"));
    prefs.set(QStringLiteral("SelectedSize"), QStringLiteral("W144H72"));
    SizeListing listing = ListPrinterSizes(prefs);
    EXPECT_TRUE(listing.enabled);
    EXPECT_EQ(listing.sizes.size(), 5);
    // selectedRow is one more than the size's index in sizes: w144h72 is third, index 2, so row 3.
    EXPECT_EQ(listing.selectedRow, 3);
    ASSERT_TRUE(listing.selectedSize);
    EXPECT_EQ(listing.selectedSize->InternalName, QStringLiteral("w144h72"));

    prefs.set(QStringLiteral("SelectedSize"), QStringLiteral("w1h1"));
    listing = ListPrinterSizes(prefs);
    // A size that matches nothing gives row 0 and no selected size.
    EXPECT_EQ(listing.selectedRow, 0);
    EXPECT_FALSE(listing.selectedSize);

    prefs.set(QStringLiteral("SelectedPrinter"), QStringLiteral("Bare"));
    listing = ListPrinterSizes(prefs);
    // A printer without a PPD file gives a disabled listing with no rows, and GetPaperSizes
    // returns nothing for it.
    EXPECT_FALSE(listing.enabled);
    EXPECT_FALSE(listing.hasRows);
    EXPECT_FALSE(GetPaperSizes(QStringLiteral("Bare")));

    prefs.set(QStringLiteral("SelectedPrinter"), QStringLiteral("Gone"));
    // A printer missing from the table also gives a disabled listing.
    EXPECT_FALSE(ListPrinterSizes(prefs).enabled);
    // Empties the shared table so later tests do not see these printers.
    AvailablePrinters() = PrinterTable();
}

} // namespace
