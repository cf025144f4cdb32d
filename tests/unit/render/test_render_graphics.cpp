// SPDX-License-Identifier: GPL-3.0-or-later
// Placement, boxes, circles, lines and bitmaps: small labels, each checked dot by dot.
#include "RenderTestSupport.h"

#include "printing/ZplGraphicCodec.h"

#include <gtest/gtest.h>

namespace {

using RenderTest::Dot;

struct DrawCase {
    const char* name;
    QByteArray zpl; // between ^XA^PW40^LL30 and ^XZ
    std::vector<Dot> dots;
};

void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.name << ": " << c.zpl.toStdString();
}

QByteArray graphic(const char* form) {
    const QByteArray bytes("\xF0\x0F", 2);
    const auto f =
        QByteArray(form) == "B64" ? ZplGraphicCodec::Form::B64 : ZplGraphicCodec::Form::Z64;
    return "^FO3,4^GFA,2,2,1," + ZplGraphicCodec::encode(bytes, 1, f) + "^FS";
}

// Two rows of one byte: the left half of the first and the right half of the second, at 3,4.
const std::vector<Dot> halves = {{3, 4, true}, {6, 4, true},  {7, 4, false},  {6, 5, false},
                                 {7, 5, true}, {10, 5, true}, {11, 5, false}, {3, 6, false}};

class RenderDrawing : public ::testing::TestWithParam<DrawCase> {};

TEST_P(RenderDrawing, drawsTheExpectedDots) {
    const DrawCase& c = GetParam();
    const RenderResult result = RenderTest::renderAt("^XA^PW40^LL30" + c.zpl + "^XZ", 8);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_EQ(result.labels.size(), 1);
    EXPECT_EQ(result.labels[0].size(), QSize(40, 30));
    EXPECT_TRUE(result.skipped.isEmpty());
    RenderTest::expectDots(result.labels[0], c.dots);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderDrawing,
    ::testing::Values(
        DrawCase{"boxEdges",
                 "^FO5,6^GB10,8,2^FS",
                 {{5, 6, true},
                  {14, 13, true},
                  {6, 7, true},
                  {4, 6, false},
                  {15, 6, false},
                  {5, 5, false},
                  {5, 14, false},
                  {7, 8, false},
                  {12, 11, false}}},
        DrawCase{"thickBoxFills", "^FO5,5^GB10,10,5^FS", {{9, 9, true}, {14, 14, true}}},
        DrawCase{"boxNarrowerThanItsLineIsTheLine",
                 "^FO2,2^GB0,10,3^FS",
                 {{2, 2, true}, {4, 11, true}, {5, 2, false}, {2, 12, false}}},
        DrawCase{"homeShiftAndTop",
                 "^LH10,4^LS3^LT2^FO0,0^GB1,1,1^FS",
                 {{7, 6, true}, {10, 4, false}, {8, 6, false}, {7, 7, false}}},
        DrawCase{"typesetBoxStandsOnItsOrigin",
                 "^FT5,20^GB4,4,4^FS",
                 {{5, 16, true}, {8, 19, true}, {5, 15, false}, {5, 20, false}}},
        DrawCase{"whiteBoxClears",
                 "^FO0,0^GB20,20,20^FS^FO5,5^GB4,4,4,W^FS",
                 {{6, 6, false}, {2, 2, true}}},
        DrawCase{"reversedBoxInverts",
                 "^FO0,0^GB20,20,20^FS^FO15,5^FR^GB10,4,4^FS",
                 {{16, 6, false}, {22, 6, true}, {14, 6, true}, {26, 6, false}}},
        DrawCase{"labelReverse",
                 "^LRY^FO0,0^GB10,10,10^FS^FO5,0^GB10,10,10^FS^LRN^FO30,0^GB2,2,2^FS",
                 {{2, 2, true}, {7, 2, false}, {12, 2, true}, {30, 0, true}}},
        DrawCase{"roundedCorners",
                 "^FO0,0^GB20,20,20,B,8^FS",
                 {{0, 0, false}, {1, 1, false}, {10, 10, true}, {10, 0, true}, {0, 10, true}}},
        DrawCase{"circleRing",
                 "^FO0,0^GC20,2^FS",
                 {{10, 0, true},
                  {0, 10, true},
                  {19, 10, true},
                  {10, 19, true},
                  {10, 10, false},
                  {0, 0, false},
                  {10, 20, false}}},
        DrawCase{"ellipseFilled",
                 "^FO0,0^GE30,10,5^FS",
                 {{15, 5, true}, {0, 5, true}, {29, 5, true}, {0, 0, false}, {30, 5, false}}},
        DrawCase{"diagonalRising",
                 "^FO0,0^GD10,10,1,B,R^FS",
                 {{0, 9, true}, {9, 0, true}, {0, 0, false}, {9, 9, false}}},
        DrawCase{"diagonalFalling",
                 "^FO0,0^GD10,10,1,B,L^FS",
                 {{0, 0, true}, {9, 9, true}, {0, 9, false}, {9, 0, false}}},
        DrawCase{"graphicHex", "^FO3,4^GFA,2,2,1,F00F^FS", halves},
        DrawCase{"graphicHexCompressed",
                 "^FO3,4^GFA,3,3,1,HF:,^FS",
                 {{3, 4, true}, {10, 5, true}, {3, 6, false}, {11, 4, false}}},
        DrawCase{"graphicB64", graphic("B64"), halves},
        DrawCase{"graphicZ64", graphic("Z64"), halves},
        DrawCase{"graphicBinary", "^FO3,4^GFB,2,2,1," + QByteArray("\xF0\x0F", 2) + "^FS", halves},
        DrawCase{"graphicTypeset", "^FT3,6^GFA,2,2,1,F00F^FS", halves},
        DrawCase{"storedGraphicRecalled", "~DGR:HALVES.GRF,2,1,F00F^FO3,4^XGR:HALVES.GRF,1,1^FS",
                 halves},
        DrawCase{"storedGraphicAsImage", "~DGHALVES,2,1,F00F^FO3,4^IME:HALVES.GRF^FS", halves},
        DrawCase{"storedGraphicMagnified",
                 "~DGHALVES,2,1,F00F^FO3,4^XGHALVES.GRF,2,2^FS",
                 {{3, 4, true},
                  {10, 5, true},
                  {11, 4, false},
                  {11, 6, true},
                  {18, 7, true},
                  {10, 6, false},
                  {3, 8, false}}},
        DrawCase{"upsideDown", "^POI^FO0,0^GB2,2,2^FS", {{39, 29, true}, {0, 0, false}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RenderLabels, sizeFromTheOptionsTheProgramOrFourBySixInches) {
    EXPECT_EQ(RenderTest::renderAt("^XA^XZ", 8).labels.value(0).size(), QSize(813, 1219));
    EXPECT_EQ(RenderTest::renderAt("^XA^XZ", 24).labels.value(0).size(), QSize(2438, 3658));
    EXPECT_EQ(RenderTest::renderAt("^XA^FO1,1^LL99^PW50^XZ", 12).labels.value(0).size(),
              QSize(50, 99));
    RenderOptions options;
    options.dotsPerMm = 12;
    options.widthMm = 50;
    options.heightMm = 30;
    EXPECT_EQ(ZplRenderer::render("^XA^PW99^XZ", options).labels.value(0).size(), QSize(600, 360));
}

TEST(RenderLabels, onePicturePerLabelAndUnknownCommandsCounted) {
    const RenderResult result =
        RenderTest::renderAt("^XA^PW9^LL9^XY^XY~ZZ^XZ junk ^XA^XY^XZ^FO1,1", 8);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.labels.size(), 2);
    const QMap<QString, int> expected{{QStringLiteral("^XY"), 3}, {QStringLiteral("~ZZ"), 1}};
    EXPECT_EQ(result.skipped, expected);
}

TEST(RenderLabels, storedFormatRecalledWithItsFieldsFilledIn) {
    const RenderResult result = RenderTest::renderAt(
        "^XA^DFR:ADDRESS.ZPL^FS^PW60^LL20^FO0,0^GB10,10,10^FS^FO20,0^FN1^FDdefault^FS^XZ"
        "^XA^XFR:ADDRESS.ZPL^FS^FN1^FDHI^FS^XZ",
        8);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_EQ(result.labels.size(), 1); // storing prints nothing
    const RenderResult direct =
        RenderTest::renderAt("^XA^PW60^LL20^FO0,0^GB10,10,10^FS^FO20,0^FDHI^FS^XZ", 8);
    EXPECT_EQ(result.labels[0], direct.labels.value(0));
    EXPECT_EQ(
        RenderTest::renderAt("^XA^XFR:NONE.ZPL^FS^XZ", 8).skipped.value(QStringLiteral("^XF")), 1);
}

struct RefusalCase {
    const char* name;
    QByteArray zpl;
    int dotsPerMm;
    const char* words; // in the error
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RenderRefusal, refusesWithAClearError) {
    const RefusalCase& c = GetParam();
    const RenderResult result = RenderTest::renderAt(c.zpl, c.dotsPerMm);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.labels.isEmpty());
    EXPECT_TRUE(result.error.contains(QLatin1String(c.words))) << result.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderRefusal,
    ::testing::Values(
        RefusalCase{"labelOverThirtyTwoMillionDots", "^XA^PW6000^LL6000^XZ", 8, "32 million"},
        RefusalCase{"graphicLargerThanALabel", "^XA^GFA,8000000,8000000,1000,FF^XZ", 8,
                    "larger than a label"},
        RefusalCase{"binaryGraphicBeyondItsSize", "^XA^GFB,9,2,1,123456789^XZ", 8,
                    "more than the 2"},
        RefusalCase{"z64GraphicBeyondItsSize",
                    "^XA^GFA,1,1,1," +
                        ZplGraphicCodec::encode("ab", 1, ZplGraphicCodec::Form::Z64) + "^XZ",
                    8, "the 1 bytes"},
        RefusalCase{"storedFormatRecalledTooOften",
                    "^XA^DFBIG^FX" + QByteArray(100000, 'x') + "^XZ" +
                        QByteArray("^XA^PW8^LL8^XFBIG^XZ").repeated(100),
                    8, "too often"},
        RefusalCase{"storedGraphicBeyondItsSize",
                    "~DGBIG,1,1," + ZplGraphicCodec::encode("ab", 1, ZplGraphicCodec::Form::Z64), 8,
                    "the 1 bytes"},
        RefusalCase{"densityUnknown", "^XA^XZ", 10, "8, 12 or 24"},
        RefusalCase{"tooMuchDrawing",
                    "^XA^PW100^LL100" + QByteArray("^GB100,100,100").repeated(200) + "^XZ", 8,
                    "too much"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
