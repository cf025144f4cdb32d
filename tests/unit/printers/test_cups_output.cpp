// SPDX-License-Identifier: GPL-3.0-or-later
// Reading what the CUPS tools print and what the driver's PPDs say, without a CUPS server.
#include "printers/CupsOutput.h"
#include "printers/PpdFiles.h"
#include "support/QtPrinters.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Table-driven tests of the text parsers for CUPS tool output (queue name, description, default
// resolution, driver marker) and of the PPD helpers (file naming, lookup, paper sizes), all fed
// literal strings or files on disk, so no CUPS server is needed. Each OutputCase holds a case
// name, the tool's output and the expected result, and one parameterised suite per parser runs it.
// PrintTo and caseName make gtest show and name every instance by its case name. The PPD tests use
// TestFolders for throwaway folders and the driver's shipped PPD from the source tree.
struct OutputCase {
    const char* name;
    QString output;
    QString expected;
};
// gtest finds this overload by argument-dependent lookup when it prints a failing parameter, so
// only the case name appears instead of raw bytes.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}
// Name generator for the instantiations below; gtest accepts only letters, digits and underscores,
// which is why the case names are camelCase.
const auto caseName = [](const auto& testInfo) { return std::string(testInfo.param.name); };

class CupsQueueName : public ::testing::TestWithParam<OutputCase> {};
TEST_P(CupsQueueName, lastWordBeforeTheFirstColon) {
    EXPECT_EQ(Cups::queueName(GetParam().output), GetParam().expected);
}
// The colons inside the URI come after the queue name and must not move the cut; a leading colon
// leaves no word, and a leading line feed is skipped.
INSTANTIATE_TEST_SUITE_P(
    Lines, CupsQueueName,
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

class CupsDescription : public ::testing::TestWithParam<OutputCase> {};
// The printer-info value from lpoptions -p: a quoted value runs to the next single quote, a bare
// one to the next space.
TEST_P(CupsDescription, readFromPrinterInfo) {
    EXPECT_EQ(Cups::description(GetParam().output), GetParam().expected);
}
// "Bob's ..." stops at the apostrophe and gives "Bob"; an unterminated quote takes the rest of the
// text, and a missing key gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Outputs, CupsDescription,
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

class CupsResolution : public ::testing::TestWithParam<OutputCase> {};
// Only the Resolution line counts: the choice marked "*" is returned without its star, so "203dpi
// *300dpi" gives "300dpi".
TEST_P(CupsResolution, markedDefaultOfTheResolutionOption) {
    EXPECT_EQ(Cups::resolution(GetParam().output), GetParam().expected);
}
// Stars on other lines ("PageSize", "X/Y") are ignored, a trailing "\r" is not part of the value,
// and an error line from lpoptions yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Listings, CupsResolution,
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

// A listing with the marker line passes unless the description ends in "- labeller"; a listing
// without the marker line fails.
TEST(Cups, driverMarkerAndTheLabellerException) {
    const QString listing = QStringLiteral("quillmerelabelv1/Quillmere label driver: *Yes\n");
    EXPECT_TRUE(Cups::hasDriverMarker(listing, QStringLiteral("Desk")));
    EXPECT_FALSE(Cups::hasDriverMarker(listing, QStringLiteral("Desk - labeller")));
    EXPECT_FALSE(
        Cups::hasDriverMarker(QStringLiteral("Resolution/R: *203dpi"), QStringLiteral("Desk")));
    // DriverMarker is read as a zero-terminated UTF-16 array, so this pins its length at 16 code
    // units.
    EXPECT_EQ(QString::fromUtf16(Cups::DriverMarker).size(), 16);
}

// Spaces, dashes and colons are removed and ".PPD" is appended: "Shipping Desk - 4" becomes
// "ShippingDesk4.PPD", and an empty description still yields ".PPD".
TEST(Ppd, fileNamesDropSpacesDashesAndColons) {
    EXPECT_EQ(Ppd::fileName(QStringLiteral("Shipping Desk - 4")),
              QStringLiteral("ShippingDesk4.PPD"));
    EXPECT_EQ(Ppd::fileName(QStringLiteral(" a:b ")), QStringLiteral("ab.PPD"));
    EXPECT_EQ(Ppd::fileName(QString()), QStringLiteral(".PPD"));
}

// Ppd::find takes a file name, the driver folders and the CUPS ppd folder, and returns an empty
// optional when nothing is found.
TEST(Ppd, lookupOrderAndLetterCase) {
    TestFolders folders;
    const QString drivers = QDir(folders.root()).filePath(QStringLiteral("drivers"));
    const QString cups = QDir(folders.root()).filePath(QStringLiteral("cups-ppd"));
    folders.writeFile(QStringLiteral("cups-ppd/InCups.PPD"), "*PPD-Adobe");
    // No driver folder: CUPS's folder is not consulted either.
    EXPECT_FALSE(Ppd::find(QStringLiteral("InCups.PPD"), {drivers}, cups));
    // Once a driver folder exists, the lookup ignores letter case and returns the name as it is
    // spelt on disk.
    folders.writeFile(QStringLiteral("drivers/shippingdesk4.ppd"), "*PPD-Adobe");
    EXPECT_EQ(Ppd::find(QStringLiteral("ShippingDesk4.PPD"), {drivers}, cups),
              QDir(drivers).filePath(QStringLiteral("shippingdesk4.ppd")));
    // A name absent from the driver folder now falls through to the CUPS folder.
    EXPECT_EQ(Ppd::find(QStringLiteral("InCups.PPD"), {drivers}, cups),
              QDir(cups).filePath(QStringLiteral("InCups.PPD")));
    // A name found in neither folder gives no path.
    EXPECT_FALSE(Ppd::find(QStringLiteral("Nowhere.PPD"), {drivers}, cups));
    // A relative name climbing out of the driver folder is not followed, though the file it points
    // at exists.
    EXPECT_FALSE(Ppd::find(QStringLiteral("../cups-ppd/InCups.PPD"), {drivers}, cups));
}

// The shipped PPD must give five sizes in file order; inches are points divided by 72, so w288h432
// is 288/72 = 4 by 432/72 = 6.
TEST(Ppd, realPpdGivesItsSizesInOrderWithTheirFractions) {
    QFile ppd(QStringLiteral(SKELVANE_SOURCE_DIR "/resources/driver/quillmere-zpl-203.ppd"));
    ASSERT_TRUE(ppd.open(QIODevice::ReadOnly));
    const QList<PaperSizeRef> sizes = Ppd::parsePaperSizes(QString::fromUtf8(ppd.readAll()));
    ASSERT_EQ(sizes.size(), 5);
    // Keyword, display name and expected inches of each size, in the order the PPD lists them.
    const struct {
        const char* keyword;
        const char* name;
        double width, height;
    } expected[] = {{"w288h432", "4.00x6.00", 4, 6},
                    {"w162h90", "2.25x1.25", 2.25, 1.25},
                    {"w144h72", "2.00x1.00", 2, 1},
                    {"w288h288", "4.00x4.00", 4, 4},
                    {"w288h144", "4.00x2.00", 4, 2}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sizes[i]->keyword(), QLatin1String(expected[i].keyword));
        EXPECT_EQ(sizes[i]->name(), QLatin1String(expected[i].name));
        EXPECT_EQ(sizes[i]->widthInches(), expected[i].width);
        EXPECT_EQ(sizes[i]->heightInches(), expected[i].height);
    }
}

// Malformed entries are kept with zero or empty fields instead of failing.
TEST(Ppd, oddPpdTextNeverFails) {
    EXPECT_TRUE(Ppd::parsePaperSizes(QString()).isEmpty());
    // A *PageSize line outside an *OpenUI *PageSize block yields nothing.
    EXPECT_TRUE(
        Ppd::parsePaperSizes(QStringLiteral("*PageSize w1h1/x: \"<</PageSize[1 1]>>\"")).isEmpty());
    // Seven *PageSize lines; *DefaultPageSize does not count, the lower-case "*pagesize" does, and
    // the line after *CloseUI is dropped.
    const QList<PaperSizeRef> odd = Ppd::parsePaperSizes(
        QStringLiteral("*OpenUI *PageSize/Media: PickOne\r\n*DefaultPageSize: w203h100\r\n"
                       "*PageSize w203h100/Odd: \"<</PageSize[203 100]>>\"\r\n"
                       "*PageSize noslash\r\n"
                       "*PageSize w7/Two: \"<</PageSize[72  72]>>\"\r\n"
                       "*pagesize w9/Broken\r\n"
                       "*PageSize w1/Huge: \"<</PageSize[1e308 -99999999999999999999999]>>\"\r\n"
                       "*CloseUI: *PageSize\r\n*PageSize w5/After: \"<</PageSize[360 360]>>\""));
    // Five entries remain: Odd, noslash, Two, Broken and Huge.
    ASSERT_EQ(odd.size(), 5);
    // 203 by 100 points is 203/72 by 100/72 inches, which is why EXPECT_DOUBLE_EQ is used.
    EXPECT_DOUBLE_EQ(odd[0]->widthInches(), 203.0 / 72);
    EXPECT_DOUBLE_EQ(odd[0]->heightInches(), 100.0 / 72);
    // With no slash the whole word is the keyword and the name stays empty.
    EXPECT_EQ(odd[1]->keyword(), QStringLiteral("noslash"));
    EXPECT_EQ(odd[1]->name(), QString());
    // "[72  72]": the first number gives 72/72 = 1 inch.
    EXPECT_EQ(odd[2]->widthInches(), 1);
    EXPECT_EQ(odd[2]->heightInches(), 0); // the double space leaves an empty second number
    // A line with no dimensions keeps its name and gets zero width.
    EXPECT_EQ(odd[3]->widthInches(), 0);
    EXPECT_EQ(odd[3]->name(), QStringLiteral("Broken"));
    EXPECT_EQ(odd[4]->heightInches(), 0); // no label is that large
}

} // namespace
