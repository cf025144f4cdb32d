// SPDX-License-Identifier: GPL-3.0-or-later
// The exact translation, one small label per rule, and the graphic codec and tokenizer it
// stands on.
#include "printing/MonoBitmap.h"
#include "printing/ZplExactScale.h"
#include "printing/ZplGraphicCodec.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ExactCase {
    const char* name;
    QByteArray input;
    qint64 from;
    qint64 to;
    QByteArray expected;
};

void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.name << ": " << c.from << "->" << c.to << " \"" << c.input.toStdString() << '"';
}

class ZplExactScale : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ZplExactScale, keepsPrintedSizes) {
    const ExactCase& c = GetParam();
    EXPECT_EQ(Zpl::scaleExact(c.input, c.from, c.to), c.expected);
}

template <std::size_t N> QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, qsizetype(N - 1));
}

QByteArray z64(const QByteArray& raw) {
    return ZplGraphicCodec::encode(raw, raw.size(), ZplGraphicCodec::Form::Z64);
}

QByteArray b64(const QByteArray& raw) {
    return ZplGraphicCodec::encode(raw, raw.size(), ZplGraphicCodec::Form::B64);
}

// The same ZB64 text with another CRC.
QByteArray wrongCrc(const QByteArray& text) {
    const QByteArray crc = text.right(4);
    return text.chopped(4) + (crc == "0000" ? "0001" : "0000");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ZplExactScale,
    ::testing::Values(
        // True dot pitch: 8 to 12 dots/mm is exactly 1.5.
        ExactCase{"trueDotPitch", "^FO100,50^PW812^LL1218", 203, 300, "^FO150,75^PW1218^LL1827"},
        ExactCase{"backAgainIsTheSame", "^FO150,75^PW1218", 300, 203, "^FO100,50^PW812"},
        ExactCase{"sixAndTwentyFour", "^FO10,10", 152, 600, "^FO40,40"},
        ExactCase{"otherResolutionsByInches", "^FO254,0", 254, 508, "^FO508,0"},
        // Every position and size, spaces and line breaks kept.
        ExactCase{"positionsAndBoxes",
                  "^LH10,20^LT-4^LS8^FT30,40,1^GB100,50,2,B,3^GC40,2^GD10,20,1^GE30,10,1^GS,20,20"
                  "\r\n",
                  203, 300,
                  "^LH15,30^LT-6^LS12^FT45,60,1^GB150,75,3,B,3^GC60,3^GD15,30,2^GE45,15,2^GS,30,30"
                  "\r\n"},
        ExactCase{"thinLinesStayVisible", "^GB100,1,1", 600, 152, "^GB25,1,1"},
        ExactCase{"fieldBlock", "^FB400,3,10,C,4", 203, 300, "^FB600,3,15,C,6"},
        ExactCase{"spacesKept", "^FO 100 , 50 \r\n", 203, 300, "^FO 150 , 75 \r\n"},
        ExactCase{"nonNumbersKept", "^FOx,50^GB1e3", 203, 300, "^FOx,75^GB1e3"},
        // ^CF and the scalable fonts.
        ExactCase{"defaultFontScaled", "^CF0,30,20", 203, 300, "^CF0,45,30"},
        ExactCase{"defaultFontHeightOnly", "^CF0,30", 300, 203, "^CF0,20"},
        ExactCase{"scalableFont", "^A0N,30,20", 203, 300, "^A0N,45,30"},
        ExactCase{"fontFile", "^A@N,30,30,E:ARIAL.TTF", 203, 300, "^A@N,45,45,E:ARIAL.TTF"},
        ExactCase{"fontZeroSizesStay", "^A0N,0,0", 203, 300, "^A0N,0,0"},
        // Bitmap fonts keep their letter at the nearest magnification.
        ExactCase{"bitmapFontUp", "^ADN,36,20", 203, 300, "^ADN,54,30"},
        ExactCase{"bitmapFontDown", "^ADN,54,30", 300, 203, "^ADN,36,20"},
        ExactCase{"bitmapFontNearestMagnification", "^AAN,18,10", 203, 300, "^AAN,27,15"},
        ExactCase{"bitmapFontWidthFollowsHeight", "^ABN,22", 203, 300, "^ABN,33,21"},
        ExactCase{"bitmapFontOcrBMatrix", "^AEN,28,15", 203, 300, "^AEN,42,20"},
        ExactCase{"bitmapDefaultFont", "^CFD,36", 203, 300, "^CFD,54,30"},
        ExactCase{"bitmapFontAtLeastOnce", "^AAN,9,5", 300, 152, "^AAN,9,5"},
        ExactCase{"bitmapFontHalfwayGoesDown", "^AFN,26,13", 203, 300, "^AFN,26,13"},
        ExactCase{"bitmapFontOcrAMatrix", "^AHN,42,26", 203, 300, "^AHN,68,44"},
        // Bar codes.
        ExactCase{"moduleAndHeight", "^BY2,3.0,100^BCN,80,Y", 203, 300, "^BY3,3.0,150^BCN,120,Y"},
        ExactCase{"moduleAtLeastOne", "^BY1,2.5", 300, 152, "^BY1,2.5"},
        ExactCase{"moduleHalfwayGoesDown", "^BY3", 203, 300, "^BY4"},
        ExactCase{"heightAfterCheckDigitFlag", "^B3N,N,100", 203, 300, "^B3N,N,150"},
        ExactCase{"pdf417RowsFollowTheModule", "^BY2^B7N,10,5", 203, 300, "^BY3^B7N,10,5"},
        ExactCase{"pdf417RowsMakeUpForRounding", "^BY3^B7N,10,5", 300, 203, "^BY2^B7N,10,5"},
        ExactCase{"pdf417RowsUnevenModule", "^BY3^B7N,6,5", 203, 300, "^BY4^B7N,7,5"},
        ExactCase{"qrMagnification", "^BQN,2,4", 203, 300, "^BQN,2,6"},
        ExactCase{"qrMagnificationAtLeastOne", "^BQN,2,1", 300, 152, "^BQN,2,1"},
        ExactCase{"qrMagnificationAtMostTen", "^BQN,2,8", 203, 300, "^BQN,2,10"},
        ExactCase{"dataMatrixElement", "^BXN,6,200", 203, 300, "^BXN,9,200"},
        ExactCase{"aztecMagnification", "^BON,4,N^B0N,5", 300, 203, "^BON,3,N^B0N,3"},
        // Tilde commands and their data stay.
        ExactCase{"tildeAfterRewrittenParameter", "^A0N,30,20~TA000~JSN^FO10,10", 203, 300,
                  "^A0N,45,30~TA000~JSN^FO15,15"},
        // Prefix changes.
        ExactCase{"caretChanged", "^CC+^XA+FO10,10+FD^A0^FS+XZ", 203, 300,
                  "^CC+^XA+FO15,15+FD^A0^FS+XZ"},
        ExactCase{"caretChangedByTilde", "~CC#^XA#FO10,10#XZ", 203, 300, "~CC#^XA#FO15,15#XZ"},
        ExactCase{"tildeChanged", "^CT/^FO10,10/JA~X", 203, 300, "^CT/^FO15,15/JA~X"},
        // Field data byte for byte.
        ExactCase{"fieldData", bytes("^FH^FD^FO_5E~TA 100,50\0\xff^FS^FO10,10"), 203, 300,
                  bytes("^FH^FD^FO_5E~TA 100,50\0\xff^FS^FO15,15")},
        ExactCase{"commentData", "^FXbox 10,10 ~JA^FS", 203, 300, "^FXbox 10,10 ~JA^FS"},
        // Images: nearest neighbour, byte counts recomputed, each form written as it came.
        ExactCase{"hexGraphic", "^GFA,2,2,1,F00F^FS", 203, 300, "^GFA,6,6,2,FC,03F,:^FS"},
        ExactCase{"hexGraphicDown", "^GFA,6,6,2,FFF0FFF0,:\r\n^FS", 300, 203,
                  "^GFA,4,4,2,FF,,\r\n^FS"},
        ExactCase{"hexGraphicCompressed", "^GFA,4,4,1,gF,,", 203, 300, "^GFA,12,12,2,IF,:::::"},
        ExactCase{"binaryGraphic", bytes("^GFB,2,2,1,\xff\x00^FS"), 203, 300,
                  bytes("^GFB,6,6,2,\xff\xf0\x00\x00\x00\x00^FS")},
        ExactCase{"z64Graphic", "^GFA,2,2,1," + z64(bytes("\xff\x00")) + "^FS", 203, 300,
                  "^GFA,6,6,2," + z64(bytes("\xff\xf0\x00\x00\x00\x00")) + "^FS"},
        ExactCase{"downloadedGraphic", "~DGR:LOGO.GRF,2,1,F00F^XA^XGR:LOGO.GRF,1,1^FS", 203, 300,
                  "~DGR:LOGO.GRF,6,2,FC,03F,:^XA^XGR:LOGO.GRF,1,1^FS"},
        ExactCase{"graphicBeyondItsDataIsKept", "^GFA,99999999999,99999999999,1,F", 203, 300,
                  "^GFA,99999999999,99999999999,1,F"},
        ExactCase{"brokenZ64Kept", "^GFA,2,2,1,:Z64:!!!:0000", 203, 300,
                  "^GFA,2,2,1,:Z64:!!!:0000"},
        // ZB64 data a printer would refuse stays so: a wrong CRC, or other bytes than declared.
        ExactCase{"z64WrongCrcKept", "^GFA,2,2,1," + wrongCrc(z64(bytes("\xff\x00"))) + "^FS", 203,
                  300, "^GFA,2,2,1," + wrongCrc(z64(bytes("\xff\x00"))) + "^FS"},
        ExactCase{"z64WithoutCrcKept", "^GFA,2,2,1," + z64(bytes("\xff\x00")).chopped(5), 203, 300,
                  "^GFA,2,2,1," + z64(bytes("\xff\x00")).chopped(5)},
        ExactCase{"z64LargerThanDeclaredKept", "^GFA,2,2,1," + z64(QByteArray(4096, '\xff')), 203,
                  300, "^GFA,2,2,1," + z64(QByteArray(4096, '\xff'))},
        ExactCase{"z64SmallerThanDeclaredKept", "^GFA,4,4,1," + z64(bytes("\xff\x00")), 203, 300,
                  "^GFA,4,4,1," + z64(bytes("\xff\x00"))},
        ExactCase{"b64WrongSizeKept", "^GFA,4,4,1," + b64(bytes("\xff\x00")), 203, 300,
                  "^GFA,4,4,1," + b64(bytes("\xff\x00"))},
        ExactCase{"b64Graphic", "^GFA,2,2,1," + b64(bytes("\xff\x00")), 203, 300,
                  "^GFA,6,6,2," + b64(bytes("\xff\xf0\x00\x00\x00\x00"))},
        // Beyond ZPL's 0 to 32000 dots: kept as written.
        ExactCase{"positionBeyondTheRangeKept", "^FO2147483647,50^LL32001", 152, 600,
                  "^FO2147483647,200^LL32001"},
        ExactCase{"edgeOfTheRangeScaled", "^FO32000,0^LS-32000", 203, 300, "^FO48000,0^LS-48000"},
        ExactCase{"moduleBeyondTheRangeKept", "^BY99999,3,100", 203, 300, "^BY99999,3,150"},
        ExactCase{"bitmapFontBeyondTheRangeKept", "^ADN,99999,20", 203, 300, "^ADN,99999,20"},
        ExactCase{"scalableFontBeyondTheRangeKept", "^A0N,40000,20", 203, 300, "^A0N,40000,30"},
        // Odd input.
        ExactCase{"empty", "", 203, 300, ""},
        ExactCase{"noResolution", "^FO10,10", 0, 300, "^FO10,10"},
        ExactCase{"caretsOnly", "^^^", 203, 300, "^^^"},
        ExactCase{"unknownCommandsAndText", "hello^XA^PQ2^FWR~JA", 203, 300,
                  "hello^XA^PQ2^FWR~JA"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ZplGraphicCodec, z64CarriesTheCrcOfItsBase64Text) {
    const QByteArray text = z64(QByteArray(40, '\x0f'));
    ASSERT_TRUE(text.startsWith(":Z64:"));
    const qsizetype colon = text.lastIndexOf(':');
    const QByteArray base64 = text.mid(5, colon - 5);
    EXPECT_EQ(text.mid(colon + 1),
              QByteArray::number(ZplGraphicCodec::crc16(base64.constData(), base64.size()), 16)
                  .toUpper()
                  .rightJustified(4, '0'));
    // CRC-16/XMODEM of "123456789".
    EXPECT_EQ(ZplGraphicCodec::crc16("123456789", 9), 0x31C3);
    const auto decoded = ZplGraphicCodec::decode(text.constData(), text.constEnd(), 4, 40);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, QByteArray(40, '\x0f'));
}

TEST(ZplGraphicCodec, hexRoundTripsThroughCompression) {
    QByteArray image;
    for (int i = 0; i < 300; ++i)
        image.append(char(i % 7 == 0 ? 0 : (i * 37) & 0xff));
    const QByteArray text = ZplGraphicCodec::encode(image, 30, ZplGraphicCodec::Form::Hex);
    EXPECT_EQ(ZplGraphicCodec::decode(text.constData(), text.constEnd(), 30, 300), image);
}

TEST(ZplGraphicCodec, hexDigitsInEitherCaseAndAnyRunLength) {
    // Long enough for the eight-digit steps, with a lower-case digit, a break and a repeat in
    // the middle.
    const QByteArray text = "0f1E2d3C4b5A6978\r\n0F1e2D3c4B5a69I7,";
    const auto decoded = ZplGraphicCodec::decode(text.constData(), text.constEnd(), 16, 32);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, bytes("\x0f\x1e\x2d\x3c\x4b\x5a\x69\x78\x0f\x1e\x2d\x3c\x4b\x5a\x69\x77"
                              "\x70\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"));
}

TEST(ZplExactScale, repeatedGraphicsTranslateAlike) {
    const QByteArray logo = "^GFA,6,6,2,FFF0F00F,:^FS";
    const QByteArray once = Zpl::scaleExact(logo, 203, 300);
    EXPECT_EQ(once, "^GFA,15,15,3,JFC,FC003F:,:^FS");
    EXPECT_EQ(Zpl::scaleExact(logo + logo + "~DGR:A.GRF,6,2,FFF0F00F,:" + logo, 203, 300),
              once + once + "~DGR:A.GRF,15,3,JFC,FC003F:,:" + once);
}

TEST(ZplExactScale, boundedOnGraphicsThatExpandWithoutEnd) {
    // Few bytes claiming huge images: each one either fits the budget or is left as it was.
    QByteArray label;
    for (int i = 0; i < 2000; ++i)
        label += "^GFA,9999999,9999999,9999,,";
    const QByteArray out = Zpl::scaleExact(label, 152, 600);
    EXPECT_LT(out.size(), 64 << 20);
    EXPECT_TRUE(out.endsWith("^GFA,9999999,9999999,9999,,"));
}

// Graphics whose translation would take the output past its budget pass through as they came:
// one large one, and many that fit alone but not together.
TEST(ZplExactScale, outputStaysWithinItsBudget) {
    const qint64 budget = qint64(32) << 20;
    // Rows of hex digits that neither repeat nor run: the translation hardly compresses.
    quint32 seed = 1;
    const auto rows = [&seed](int count) {
        QByteArray hex;
        hex.reserve(qsizetype(count) * 400);
        for (int i = 0; i < count * 400; ++i) {
            seed = seed * 1664525u + 1013904223u;
            hex += "0123456789ABCDEF"[seed >> 28];
        }
        return hex;
    };
    // 1.5 MB of image each, 152 to 600 dpi: 24 MB resampled, 3 MB of text becomes 9 MB.
    QByteArray label = "^XA";
    QByteArray last;
    for (int i = 0; i < 6; ++i) {
        last = "^GFA,1500000,1500000,200," + rows(7500) + "^FS";
        label += last + "^FO" + QByteArray::number(i) + ",0";
    }
    label += "^XZ";
    const QByteArray out = Zpl::scaleExact(label, 152, 600);
    EXPECT_LE(out.size(), label.size() + budget);
    // The first translated, the last beyond the budget as it came; numbers still scaled.
    EXPECT_TRUE(out.startsWith("^XA^GFA,24000000,24000000,800,"));
    EXPECT_TRUE(out.endsWith(QByteArray(last + "^FO20,0^XZ"))) << out.right(100).toStdString();

    // One image too large by itself: kept as it was, the numbers after it scaled.
    const QByteArray large = "^GFA,12000000,12000000,200," + rows(60000);
    EXPECT_EQ(Zpl::scaleExact(large + "^FS^FO1,1", 152, 600), large + "^FS^FO4,4");
}

TEST(ZplExactScale, longTextsStayLinear) {
    const QByteArray tildes = QByteArray(1 << 20, '~');
    EXPECT_EQ(Zpl::scaleExact(tildes, 203, 300), tildes);
    const QByteArray commas = "^FO" + QByteArray(1 << 20, ',');
    EXPECT_EQ(Zpl::scaleExact(commas, 203, 300), commas);
    QByteArray many;
    QByteArray expected;
    for (int i = 0; i < 200000; ++i) {
        many += "^FO2,2";
        expected += "^FO3,3";
    }
    EXPECT_EQ(Zpl::scaleExact(many, 203, 300), expected);
}

TEST(MonoBitmap, resamplesToTheNearestDot) {
    // 8 dots wide, two rows: left half black on top, right half below; doubled.
    const MonoBitmap bitmap(1, bytes("\xf0\x0f"));
    const MonoBitmap twice = bitmap.resampled(2);
    EXPECT_EQ(twice.rowBytes(), 2);
    EXPECT_EQ(twice.bytes(), bytes("\xff\x00\xff\x00\x00\xff\x00\xff"));
    EXPECT_EQ(twice.resampled(0.5).bytes(), bitmap.bytes());
}

} // namespace
