// SPDX-License-Identifier: GPL-3.0-or-later
// Bar codes: every symbology the renderer draws, in each rotation, at 8, 12 and 24 dots/mm.
// The picture must decode (zxing-cpp) to the field data, and its narrowest bar or module must be
// the ^BY module (or the symbol's module size) in dots exactly.
#include "RenderTestSupport.h"

#define ZX_USE_UTF8 1 // results as UTF-8 text
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

namespace {

struct Symbology {
    const char* name;
    // The field with %1 for the module in dots and %2 for the rotation (the interpretation
    // line off, so that only bars and spaces lie on the measured line).
    const char* field;
    ZXing::BarcodeFormat format;
    std::string decoded;
    bool twoWidths = false; // wide elements are the ^BY ratio (3) times the module
    // Drawn at its fixed size in millimetres (MaxiCode's hexagons have no module in dots); the
    // symbol is checked to fill that size instead.
    QSizeF fixedMm{};
};

const Symbology symbologies[] = {
    {"code128", "^BY%1^BC%2,80,N^FDSKELVANE-123", ZXing::BarcodeFormat::Code128, "SKELVANE-123"},
    {"code128Subsets", "^BY%1^BC%2,80,N,N,N,N^FD>:AB>5123456", ZXing::BarcodeFormat::Code128,
     "AB123456"},
    {"code128Gs1", "^BY%1^BC%2,80,N,N,N,D^FD(01)09521234543213", ZXing::BarcodeFormat::Code128,
     "0109521234543213"},
    {"code39", "^BY%1^B3%2,N,80,N^FDSKELVANE", ZXing::BarcodeFormat::Code39, "SKELVANE", true},
    {"code93", "^BY%1^BA%2,80,N^FDSKELVANE", ZXing::BarcodeFormat::Code93, "SKELVANE"},
    {"interleaved2of5", "^BY%1^B2%2,80,N^FD12345678", ZXing::BarcodeFormat::ITF, "12345678", true},
    {"codabar", "^BY%1^BK%2,N,80,N^FD123456", ZXing::BarcodeFormat::Codabar, "123456", true},
    {"ean13", "^BY%1^BE%2,80,Y^FD123456789012", ZXing::BarcodeFormat::EAN13, "1234567890128"},
    {"ean8", "^BY%1^B8%2,80,Y^FD1234567", ZXing::BarcodeFormat::EAN8, "12345670"},
    {"upcA", "^BY%1^BU%2,80,Y^FD12345678901", ZXing::BarcodeFormat::UPCA, "123456789012"},
    {"upcE", "^BY%1^B9%2,80,Y^FD0123456", ZXing::BarcodeFormat::UPCE, "01234565"},
    {"dataBar", "^BR%2,1,%1,,80^FD0123456789012", ZXing::BarcodeFormat::DataBar, "01234567890128"},
    {"dataBarExpanded", "^BR%2,6,%1,,80^FD(01)09521234543213(3103)000123",
     ZXing::BarcodeFormat::DataBarExpanded, "(01)09521234543213(3103)000123"},
    {"pdf417", "^BY%1^B7%2,%3,5^FDSKELVANE", ZXing::BarcodeFormat::PDF417, "SKELVANE"},
    {"dataMatrix", "^BX%2,%1,200^FDSKELVANE", ZXing::BarcodeFormat::DataMatrix, "SKELVANE"},
    {"aztec", "^B0%2,%1^FDSKELVANE", ZXing::BarcodeFormat::Aztec, "SKELVANE"},
    // MaxiCode, mode 2: the primary message (class 001, country 840, postal code 152382802)
    // comes back inside the secondary one. Upright whatever the field's rotation.
    {"maxiCode",
     "^BY%1^FW%2^BD2^FD001840152382802[)>\x1e"
     "01\x1d"
     "961Z00004951\x1dUPSN\x1d"
     "06X610\x1d"
     "159\x1d"
     "1234567\x1d"
     "1/1\x1d\x1dY\x1d"
     "634 ALPHA DR\x1dPITTSBURGH\x1dPA\x1e\x04",
     ZXing::BarcodeFormat::MaxiCode,
     "[)>\x1e"
     "01\x1d"
     "96152382802\x1d"
     "840\x1d"
     "001\x1d"
     "1Z00004951\x1dUPSN\x1d"
     "06X610\x1d"
     "159\x1d"
     "1234567\x1d"
     "1/1\x1d\x1dY\x1d"
     "634 ALPHA DR\x1dPITTSBURGH\x1dPA\x1e\x04",
     false,
     {28.14, 26.91}},
    // QR codes print upright whatever the field's rotation.
    {"qrCode", "^FW%2^BQN,2,%1^FDQA,SKELVANE", ZXing::BarcodeFormat::QRCode, "SKELVANE"},
    {"qrCodeManualBytes", "^BQN,2,%1^FDHM,B0008SKELVANE", ZXing::BarcodeFormat::QRCode, "SKELVANE"},
};

using Case = std::tuple<Symbology, char, int>; // symbology, rotation, dots per mm

void PrintTo(const Symbology& s, std::ostream* os) {
    *os << s.name;
}

// The lengths of the runs of black and of white dots along the middle line of the ink, across
// the bars (a row for upright and upside-down fields, a column for turned ones).
std::set<int> runLengths(const QImage& image, bool across) {
    const QRect ink = RenderTest::inkBounds(image);
    std::set<int> runs;
    const int length = across ? ink.width() : ink.height();
    int run = 0;
    bool black = true;
    for (int i = 0; i < length; ++i) {
        const int x = across ? ink.left() + i : ink.center().x();
        const int y = across ? ink.center().y() : ink.top() + i;
        const bool b = RenderTest::isBlack(image, x, y);
        if (b == black) {
            ++run;
            continue;
        }
        if (run > 0)
            runs.insert(run);
        run = 1;
        black = b;
    }
    runs.insert(run);
    return runs;
}

// The symbol with a quiet zone of ten modules around it: zxing-cpp's finders for the matrix
// codes miss small symbols in a large picture.
std::string decode(const QImage& label, ZXing::BarcodeFormat format, int module) {
    const QImage image = label.copy(RenderTest::inkBounds(label).adjusted(
        -10 * module, -10 * module, 10 * module, 10 * module));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                ZXing::ImageFormat::Lum, int(image.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? result.text() : std::string("(nothing decoded)");
}

class RenderBarcode : public ::testing::TestWithParam<Case> {};

TEST_P(RenderBarcode, decodesToItsDataWithExactModules) {
    const auto& [symbology, rotation, dotsPerMm] = GetParam();
    const int module = dotsPerMm / 4; // the module a printer's driver picks at each density
    const QString field =
        QString::fromLatin1(symbology.field).arg(module).arg(QLatin1Char(rotation)).arg(module * 4);
    const QByteArray zpl = "^XA^PW1500^LL1500^FO100,100" + field.toLatin1() + "^FS^XZ";
    const RenderResult result = RenderTest::renderAt(zpl, dotsPerMm);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_TRUE(result.skipped.isEmpty()) << result.skipped.firstKey().toStdString();
    const QImage image = result.labels.value(0);
    ASSERT_FALSE(RenderTest::inkBounds(image).isEmpty());
    EXPECT_EQ(decode(image, symbology.format, module), symbology.decoded);

    if (!symbology.fixedMm.isEmpty()) {
        const QRect ink = RenderTest::inkBounds(image);
        EXPECT_EQ(ink.topLeft(), QPoint(100, 100));
        EXPECT_LE(ink.width(), qRound(symbology.fixedMm.width() * dotsPerMm));
        EXPECT_GE(ink.width(), qRound(symbology.fixedMm.width() * dotsPerMm) - 2);
        EXPECT_LE(ink.height(), qRound(symbology.fixedMm.height() * dotsPerMm));
        EXPECT_GE(ink.height(), qRound(symbology.fixedMm.height() * dotsPerMm) - 2);
        return;
    }
    const bool upright = symbology.format == ZXing::BarcodeFormat::QRCode;
    const std::set<int> runs = runLengths(image, upright || rotation == 'N' || rotation == 'I');
    EXPECT_EQ(*runs.begin(), module);
    if (symbology.twoWidths) {
        EXPECT_EQ(runs, (std::set<int>{module, 3 * module}));
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& testInfo) {
    const auto& [s, r, d] = testInfo.param;
    return std::string(s.name) + '_' + r + '_' + std::to_string(d);
}

INSTANTIATE_TEST_SUITE_P(Table, RenderBarcode,
                         ::testing::Combine(::testing::ValuesIn(symbologies),
                                            ::testing::Values('N', 'R', 'I', 'B'),
                                            ::testing::Values(8, 12, 24)),
                         caseName);

TEST(RenderBarcodeLayout, interpretationLineBelowOrAboveAndTypesetOnTheBars) {
    const auto ink = [](const QByteArray& field) {
        const RenderResult r = RenderTest::renderAt("^XA^PW800^LL400^BY2" + field + "^FS^XZ", 8);
        return RenderTest::inkBounds(r.labels.value(0));
    };
    const QRect bars = ink("^FO50,100^BCN,60,N^FD1234");
    EXPECT_EQ(bars.top(), 100);
    EXPECT_EQ(bars.height(), 60);
    const QRect below = ink("^FO50,100^BCN,60,Y,N^FD1234");
    EXPECT_EQ(below.top(), 100);
    EXPECT_GT(below.bottom(), bars.bottom() + 8);
    const QRect above = ink("^FO50,100^BCN,60,Y,Y^FD1234");
    // The line on top pushes the bars down by its height.
    EXPECT_GE(above.top(), 100);
    EXPECT_GT(above.bottom(), bars.bottom() + 8);
    EXPECT_EQ(ink("^FT50,160^BCN,60,N^FD1234"), bars);
    // ^BY's height when the command gives none.
    EXPECT_EQ(ink("^BY2,3,33^FO50,100^BCN,,N^FD1234").height(), 33);
}

// EAN and UPC in their standard layout: the guard bars reach 5 modules below the others, the
// digits stand in groups under the bars, the first digit (and UPC's last) outside them, and the
// bars stay at the field's origin. The guards reach down without the line too.
TEST(RenderBarcodeLayout, retailCodesInTheirStandardLayout) {
    const struct {
        const char* field;
        int modules; // the bars' width
        bool firstOutside;
        bool lastOutside;
    } cases[] = {{"^BEN,60,Y^FD501234567890", 95, true, false},
                 {"^B8N,60,Y^FD1234567", 67, false, false},
                 {"^BUN,60,Y^FD01234567890", 95, true, true},
                 {"^B9N,60,Y^FD0123456", 51, true, true},
                 {"^BEN,60,N^FD501234567890", 95, false, false}};
    const int m = 3;
    for (const auto& c : cases) {
        const RenderResult r = RenderTest::renderAt(
            QByteArray("^XA^PW800^LL400^BY3^FO100,100") + c.field + "^FS^XZ", 8);
        const QImage image = r.labels.value(0);
        const QRect ink = RenderTest::inkBounds(image);
        const int barsRight = 100 + c.modules * m - 1;
        // The left guard: its first bar from the top of the field to 5 modules below the others.
        EXPECT_TRUE(RenderTest::isBlack(image, 100, 100)) << c.field;
        EXPECT_TRUE(RenderTest::isBlack(image, 100, 160 + 5 * m - 1)) << c.field;
        EXPECT_FALSE(RenderTest::isBlack(image, 100, 160 + 5 * m)) << c.field;
        EXPECT_EQ(ink.top(), 100) << c.field;
        EXPECT_EQ(ink.left() < 100 - m, c.firstOutside) << c.field;
        EXPECT_EQ(ink.right() > barsRight + m, c.lastOutside) << c.field;
        // Data bars stop at the field's height: the row under them has ink only in the guards
        // and digits, far less than the bars' row.
        int barsRow = 0;
        int underRow = 0;
        for (int x = 100; x <= barsRight; ++x) {
            barsRow += RenderTest::isBlack(image, x, 159);
            underRow += RenderTest::isBlack(image, x, 160);
        }
        EXPECT_LT(underRow, barsRow / 2) << c.field;
    }
}

// EAN and UPC digits in OCR-B (font E, cells of 20 dots) from a module of 3 dots at 8 dots/mm
// and 5 at 12, in font A magnified by the module below that (cells of 6 dots a module): told by
// the pitch of the six digits under the left half of an EAN-13.
TEST(RenderBarcodeLayout, retailDigitsInOcrBFromTheDocumentedModule) {
    const struct {
        int module;
        int dotsPerMm;
        int pitch;
    } cases[] = {{2, 8, 12}, {3, 8, 20}, {4, 12, 24}, {5, 12, 20}};
    for (const auto& c : cases) {
        const RenderResult r =
            RenderTest::renderAt("^XA^PW1200^LL600^BY" + QByteArray::number(c.module) +
                                     "^FO100,100^BEN,60,Y^FD501234567890^FS^XZ",
                                 c.dotsPerMm);
        const QImage image = r.labels.value(0);
        // Under the bars the left group's digits lie between the guards.
        QList<int> starts;
        bool before = false;
        for (int x = 100 + 3 * c.module; x < 100 + 45 * c.module; ++x) {
            bool ink = false;
            for (int y = 160; y < 160 + 12 * c.module; ++y)
                ink = ink || RenderTest::isBlack(image, x, y);
            if (ink && !before)
                starts.append(x);
            before = ink;
        }
        ASSERT_EQ(starts.size(), 6) << c.module << " at " << c.dotsPerMm;
        EXPECT_NEAR((starts.last() - starts.first()) / 5.0, c.pitch, 0.6)
            << c.module << " at " << c.dotsPerMm;
    }
}

// Code 128 subsets as a printer chooses them: subset B unless the data starts another (">;" is
// subset C, ">9" subset A) or changes to one (">5" to C); only mode A packs digits by itself.
// The width tells the subsets apart: 11 modules a character, 35 for start, check and stop.
TEST(RenderBarcodeLayout, code128SubsetsAsThePrinterChooses) {
    const struct {
        const char* field;
        int modules;
    } cases[] = {
        {"^BCN,60,N^FD12345678", 35 + 8 * 11},     {"^BCN,60,N,N,N,N^FD>:1234>0", 35 + 5 * 11},
        {"^BCN,60,N,N,N,N^FD>9AB12", 35 + 4 * 11}, {"^BCN,60,N^FD>;12345678", 35 + 4 * 11},
        {"^BCN,60,N^FD>:AB>5123456", 35 + 6 * 11}, {"^BCN,60,N,N,N,A^FD12345678", 35 + 4 * 11},
    };
    for (const auto& c : cases) {
        const RenderResult r = RenderTest::renderAt(
            QByteArray("^XA^PW1200^LL200^BY2^FO20,20") + c.field + "^FS^XZ", 8);
        EXPECT_EQ(RenderTest::inkBounds(r.labels.value(0)).width(), 2 * c.modules) << c.field;
    }
}

// A printer sets a QR code placed by ^FO lower by the ^BY bar height: 10 dots until a ^BY sets
// one, in this label or an earlier one.
TEST(RenderBarcodeLayout, qrCodeUnderFieldOriginSinksByTheBarHeight) {
    const struct {
        const char* program;
        QPoint topLeft;
    } cases[] = {
        {"^XA^FO100,100^BQN,2,4^FDQA,SKELVANE^FS^XZ", {100, 110}},
        {"^XA^BY2,3,60^FO100,100^BQN,2,4^FDQA,SKELVANE^FS^XZ", {100, 160}},
        {"^XA^BY2,3,60^XZ^XA^FO100,100^BQN,2,4^FDQA,SKELVANE^FS^XZ", {100, 160}},
    };
    for (const auto& c : cases) {
        const RenderResult r = RenderTest::renderAt(c.program, 8);
        EXPECT_EQ(RenderTest::inkBounds(r.labels.value(r.labels.size() - 1)).topLeft(), c.topLeft)
            << c.program;
    }
}

// zxing-cpp does not read stacked DataBar; its size is checked instead: 50 modules wide, two
// rows of the field's height around a separator row one module high.
TEST(RenderBarcodeLayout, stackedDataBarBySize) {
    for (const int module : {2, 3, 6}) {
        const QByteArray field = "^BRN,3," + QByteArray::number(module) + ",,40^FD0123456789012";
        const RenderResult r =
            RenderTest::renderAt("^XA^PW800^LL400^FO50,50" + field + "^FS^XZ", 8);
        ASSERT_TRUE(r.skipped.isEmpty());
        const QRect ink = RenderTest::inkBounds(r.labels.value(0));
        EXPECT_EQ(ink.topLeft(), QPoint(50, 50));
        EXPECT_EQ(ink.width(), 50 * module);
        EXPECT_EQ(ink.height(), 80 + module);
    }
}

TEST(RenderBarcodeLayout, undrawableDataOrSymbologySkippedAndCounted) {
    const RenderResult r = RenderTest::renderAt(
        "^XA^FO10,10^BEN,50^FDnot digits^FS^FO10,10^BXN,5,140^FDx^FS^FO1,1^BZ^FD1^FS^XZ", 8);
    const QMap<QString, int> expected{
        {QStringLiteral("^BE"), 1}, {QStringLiteral("^BX"), 1}, {QStringLiteral("^BZ"), 1}};
    EXPECT_EQ(r.skipped, expected);
}

} // namespace
