// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/ZplScale.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ScaleCase {
    const char* name;
    QByteArray input;
    qint64 from;
    qint64 to;
    QByteArray expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name << ": " << c.from << "->" << c.to << " \"" << c.input.toStdString() << '"';
}

class ZplScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ZplScale, rewritesAsTheCommandTableSays) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(Zpl::scale(c.input, c.from, c.to), c.expected);
}

// Text with NUL bytes inside.
template <std::size_t N> QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, qsizetype(N - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ZplScale,
    ::testing::Values(
        // All numbers, ceiling.
        ScaleCase{"fieldOrigin", "^FO100,50", 203, 300, "^FO148,74"},
        ScaleCase{"fieldOriginKeepsJustification", "^FO100,50,1", 203, 300, "^FO148,74,1"},
        ScaleCase{"printWidth", "^PW406", 203, 300, "^PW600"},
        ScaleCase{"labelLength", "^LL609", 203, 300, "^LL900"},
        ScaleCase{"boxThicknessUp", "^GB406,2,2", 203, 300, "^GB600,3,3"},
        ScaleCase{"boxLettersStay", "^GB100,100,4,B,2", 203, 300, "^GB148,148,6,B,3"},
        ScaleCase{"code128HeightOnly", "^BCN,100,Y,N,N", 203, 300, "^BCN,148,Y,N,N"},
        ScaleCase{"everyAllNumbersCommand",
                  "^PW1^LL1^LH1,1^LT1^LS1^GB1^GC1^GD1^GE1^GS1^B11^B21^B31^B51^B61^B81^B91^BA1"
                  "^BC1^BE1^BI1^BJ1^BL1^BM1^BP1^BS1^BU1^BZ1",
                  100, 200,
                  "^PW2^LL2^LH2,2^LT2^LS2^GB2^GC2^GD2^GE2^GS2^B12^B22^B32^B52^B62^B82^B92^BA2"
                  "^BC2^BE2^BI2^BJ2^BL2^BM2^BP2^BS2^BU2^BZ2"},
        ScaleCase{"negativeShift", "^LS-10", 203, 300, "^LS-14"},
        ScaleCase{"decimalUp", "^LH10.5,+4", 100, 100, "^LH11,4"},
        ScaleCase{"pointOnlyForms", "^LH.5,5.", 100, 200, "^LH1,10"},
        ScaleCase{"nonNumbersStay", "^LH1e3,x,,0x10", 100, 200, "^LH1e3,x,,0x10"},
        // First two.
        ScaleCase{"fieldTypesetThirdStays", "^FT10,20,30", 100, 200, "^FT20,40,30"},
        ScaleCase{"firstTwoCommands", "^B410,10,10^B710,10,10^BB10,10,10^BF10,10,10^BX10,10,10",
                  100, 200, "^B420,20,10^B720,20,10^BB20,20,10^BF20,20,10^BX20,20,10"},
        ScaleCase{"firstTwoOnlyWhenNumbers", "^FOx,50", 100, 200, "^FOx,100"},
        // Listed positions, ceiling.
        ScaleCase{"fieldBlockEmptyBecomesZero", "^FB400,,,C", 203, 300, "^FB592,,0,C"},
        ScaleCase{"fieldBlockAllFive", "^FB100,3,10,L,20", 100, 200, "^FB200,3,20,L,40"},
        ScaleCase{"listedOthers", "^BKN,N,10,N,N^BRN,1,1,1,10^BTN,2,10,4,10", 100, 200,
                  "^BKN,N,20,N,N^BRN,1,1,1,20^BTN,4,10,8,10"},
        ScaleCase{"listedNonNumberIsZero", "^BK,,x", 100, 200, "^BK,,0"},
        ScaleCase{"listedBeyondLastStays", "^BRN,1", 100, 200, "^BRN,1"},
        // Listed positions, nearest.
        ScaleCase{"barWidthNearest", "^BY2,3,100", 203, 300, "^BY3,3,148"},
        ScaleCase{"barWidthHalfAwayFromZero", "^BY1,2.0,-1", 200, 300, "^BY2,2.0,-2"},
        // Magnification.
        ScaleCase{"qrTo300", "^BQN,2,4", 203, 300, "^BQN,2,3"},
        ScaleCase{"qrTo152Stays", "^BQN,2,4", 203, 152, "^BQN,2,4"},
        ScaleCase{"qrTo150", "^BQN,2,4", 300, 150, "^BQN,2,1"},
        ScaleCase{"qrTo203", "^BQN,2,4", 300, 203, "^BQN,2,2"},
        ScaleCase{"aztecAndZeroTo600", "^BON,4,N^B0N,4,N", 203, 600, "^BON,6,N^B0N,6,N"},
        ScaleCase{"magnificationMissingStays", "^BQN,2", 203, 300, "^BQN,2"},
        // Font.
        ScaleCase{"scalableFont", "^A0N,30,20", 203, 300, "^A0N,45,30"},
        ScaleCase{"scalableFontNoWidth", "^A0N,30", 203, 300, "^A0N,45,0"},
        ScaleCase{"scalableFontNoSizes", "^A0N", 203, 300, "^A0N,0,0"},
        ScaleCase{"fontUBecomesZero", "^AUN,50,40", 203, 300, "^A0,74,74"},
        ScaleCase{"fontQ", "^AQR", 100, 200, "^A0,46,46"},
        ScaleCase{"fontTLowerCase", "^atn,1,1", 100, 200, "^A0,78,78"},
        ScaleCase{"bitmapFontZeroed", "^ADN,36,20", 203, 300, "^ADN,0,0"},
        ScaleCase{"fontFileKeepsName", "^A@N,30,30,E:ARIAL.TTF", 203, 300, "^A@N,0,0,E:ARIAL.TTF"},
        ScaleCase{"fontBare", "^A", 203, 300, "^A,0,0"},
        // Rebuilt only.
        ScaleCase{"asciiGraphicUnchanged", "^GFA,4,4,1,FF00FF00^FS", 203, 300,
                  "^GFA,4,4,1,FF00FF00^FS"},
        ScaleCase{"graphicNameUpperCased", "^gf A ,2,2,1,FFFF", 203, 300, "^GFA,2,2,1,FFFF"},
        // Everything outside the table.
        ScaleCase{"othersUntouched", "^XA~TA000^CF0,30^FWN^PQ2^FDHello, World 100,50^FS^XZ", 203,
                  300, "^XA~TA000^CF0,30^FWN^PQ2^FDHello, World 100,50^FS^XZ"},
        ScaleCase{"lowerCaseName", "^fo100,50", 203, 300, "^FO148,74"},
        ScaleCase{"lineBreakAfterScaledLost", "^FO100,50\r\n^FS", 203, 300, "^FO148,74^FS"},
        ScaleCase{"lineBreakAfterUnscaledKept", "^FO100,50,1\r\n^FS", 203, 300,
                  "^FO148,74,1\r\n^FS"},
        ScaleCase{"firstParameterTrimmed", "^PW x \n^FS", 203, 300, "^PWx^FS"},
        ScaleCase{"sameResolution", "^fo 100,50.2^PW406", 203, 203, "^FO100,51^PW406"},
        ScaleCase{"backToOriginalIsNotExact", "^FO148", 300, 203, "^FO101"},
        ScaleCase{"tildeInsideSegmentStays", "^FO10,20~JA", 100, 200, "^FO20,20~JA"},
        // Odd input.
        ScaleCase{"empty", "", 203, 300, ""},
        ScaleCase{"noCaretPlainText", "hello", 203, 300, "hello"},
        ScaleCase{"noCaretButCommand", "FO100,50", 203, 300, "FO148,74"},
        ScaleCase{"caretOnly", "^", 203, 300, "^"},
        ScaleCase{"caretAtEnd", "^XA^FO10,10^", 100, 200, "^XA^FO20,20^"},
        ScaleCase{"caretsInARow", "^^^F^", 100, 200, "^^^F^"},
        ScaleCase{"fromZeroUnchanged", "^fo100,50", 0, 300, "^fo100,50"},
        ScaleCase{"toZeroUnchanged", "^fo100,50", 203, 0, "^fo100,50"},
        ScaleCase{"negativeResolutionUnchanged", "^fo100,50", -203, 300, "^fo100,50"},
        // Beyond ZPL's 0 to 32000 dots: not a size a printer takes, so kept as written.
        ScaleCase{"manyDigitsKept", "^PW1180591620717411303424", 1, 2, "^PW1180591620717411303424"},
        ScaleCase{"beyondTheRangeKept", "^FO2147483647,32001^LL-32001", 152, 600,
                  "^FO2147483647,32001^LL-32001"},
        ScaleCase{"edgeOfTheRangeScaled", "^FO32000,0^LS-32000", 100, 200, "^FO64000,0^LS-64000"},
        ScaleCase{"fontBeyondTheRangeKept", "^A0N,99999,20", 203, 300, "^A0N,99999,20"},
        ScaleCase{"tooLargeForAnyNumberStays", "^PW" + QByteArray(400, '9'), 1, 2,
                  "^PW" + QByteArray(400, '9')},
        ScaleCase{"negativeZero", "^LS-0.1", 100, 100, "^LS0"},
        ScaleCase{"signsAlone", "^LH+,-,.", 100, 200, "^LH+,-,."},
        // Bytes that are not text pass through untouched.
        ScaleCase{"nulAndHighBytes", bytes("^FDa\0\xff\xfe^FO1,1^FS\x80"), 100, 200,
                  bytes("^FDa\0\xff\xfe^FO2,2^FS\x80")},
        ScaleCase{"latin1Text", "^FH^FD\xe9t\xe9 ^A0N,10,10", 100, 200,
                  "^FH^FD\xe9t\xe9 ^A0N,20,20"},
        ScaleCase{"binaryGraphicWithCarets", bytes("^GFB,6,6,1,^FO1\0^^FO10,10"), 100, 200,
                  bytes("^GFB,6,6,1,^FO1\0^^FO20,20")},
        ScaleCase{"binaryGraphicCountPastEnd", "^gfb,99,99,1,^A0", 100, 200, "^GFb,99,99,1,^A0"},
        ScaleCase{"compressedBinaryGraphic", "^GFC,3,3,1,^AB^FO1,1", 100, 200,
                  "^GFC,3,3,1,^AB^FO2,2"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ZplScale, longParametersAndManySegmentsStayLinear) {
    // A megabyte of commas in one command and 200k tiny segments: each goes through in one pass.
    const QByteArray commas = "^PW" + QByteArray(1 << 20, ',');
    EXPECT_EQ(Zpl::scale(commas, 203, 300), commas);
    QByteArray many;
    for (int i = 0; i < 200000; ++i)
        many += "^FO1,1";
    QByteArray expected;
    for (int i = 0; i < 200000; ++i)
        expected += "^FO2,2";
    EXPECT_EQ(Zpl::scale(many, 203, 300), expected);
}

} // namespace
