// SPDX-License-Identifier: GPL-3.0-or-later
// Text: fonts at their cells, rotations, blocks, escapes and character sets, checked by where
// the ink falls (fonts differ from a printer's; their boxes must not).
#include "RenderTestSupport.h"

#include "render/ZplFont.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    QByteArray zpl;      // between ^XA^PW200^LL120 and ^XZ
    QRect within;        // every black dot lies in it
    QSize atLeast;       // the ink's bounds are at least this large
    int bands = -1;      // rows of text (runs of rows with ink), -1 not checked
    QByteArray sameAs{}; // a program that must give the same picture
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name << ": " << c.zpl.toStdString();
}

QImage picture(const QByteArray& zpl) {
    const RenderResult result = RenderTest::renderAt("^XA^PW200^LL120" + zpl + "^XZ", 8);
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_TRUE(result.skipped.isEmpty());
    return result.labels.value(0);
}

int inkBands(const QImage& image) {
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        const bool ink = std::any_of(row, row + image.width(), [](uchar v) { return v < 128; });
        bands += ink && !inBand;
        inBand = ink;
    }
    return bands;
}

class RenderText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RenderText, inkFallsInTheFieldsBox) {
    const TextCase& c = GetParam();
    const QImage image = picture(c.zpl);
    const QRect ink = RenderTest::inkBounds(image);
    EXPECT_TRUE(c.within.contains(ink))
        << "ink " << ink.x() << ',' << ink.y() << ' ' << ink.width() << 'x' << ink.height();
    EXPECT_GE(ink.width(), c.atLeast.width());
    EXPECT_GE(ink.height(), c.atLeast.height());
    if (c.bands >= 0) {
        EXPECT_EQ(inkBands(image), c.bands);
    }
    if (!c.sameAs.isEmpty()) {
        EXPECT_EQ(image, picture(c.sameAs));
    }
}

// Font A is 9 dots high in cells 6 wide; "AAAA" is 24 wide, two words with a space 54.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderText,
    ::testing::Values(
        TextCase{"bitmapFontCell", "^FO10,10^AAN,9,5^FDHI^FS", {10, 10, 12, 9}, {8, 5}},
        TextCase{"bitmapFontMagnified", "^FO10,10^ADN,36,20^FDHI^FS", {10, 10, 48, 36}, {36, 20}},
        TextCase{"defaultFontIsA",
                 "^FO10,10^FDHI^FS",
                 {10, 10, 12, 9},
                 {8, 5},
                 1,
                 "^FO10,10^AAN,9,5^FDHI^FS"},
        TextCase{"changedDefaultFont", "^CFD,36,20^FO10,10^FDHI^FS", {10, 10, 48, 36}, {36, 20}},
        TextCase{"scalableFont", "^FO10,10^A0N,40,40^FDHH^FS", {10, 10, 70, 40}, {40, 20}},
        TextCase{"typesetOnTheBaseline", "^FT10,50^A0N,40,40^FDHH^FS", {10, 10, 70, 41}, {40, 20}},
        TextCase{"rightJustified", "^FO100,10,1^AAN,9,5^FDHI^FS", {88, 10, 12, 9}, {8, 5}},
        TextCase{"rotatedQuarter", "^FO10,10^A0R,40,40^FDHHHH^FS", {10, 10, 40, 140}, {18, 80}},
        TextCase{"rotatedHalf", "^FO10,10^A0I,40,40^FDHHHH^FS", {10, 10, 140, 40}, {80, 18}},
        TextCase{
            "rotatedThreeQuarters", "^FO10,10^A0B,40,40^FDHHHH^FS", {10, 10, 40, 140}, {18, 80}},
        // Turned on a baseline: R reads downward with the letters' tops to the right, I leftward
        // upside down, B upward with the tops to the left.
        TextCase{"typesetQuarterTurn", "^FT50,40^A0R,40,40^FDHH^FS", {50, 40, 40, 70}, {20, 40}},
        TextCase{"typesetHalfTurn", "^FT120,40^A0I,40,40^FDHH^FS", {50, 40, 70, 40}, {40, 20}},
        TextCase{
            "typesetThreeQuarterTurn", "^FT50,100^A0B,40,40^FDHH^FS", {10, 30, 40, 70}, {20, 40}},
        TextCase{"fieldDefaultRotation",
                 "^FWR^FO10,10^A0,40,40^FDHHHH^FS",
                 {10, 10, 40, 140},
                 {18, 80},
                 -1,
                 "^FO10,10^A0R,40,40^FDHHHH^FS"},
        TextCase{
            "blockWraps", "^FO0,0^AAN,9,5^FB60,5^FDAAAA AAAA AAAA^FS", {0, 0, 54, 18}, {50, 14}, 2},
        TextCase{
            "blockLineBreak", "^FO0,0^AAN,9,5^FB60,5^FDAA\\&AA^FS", {0, 0, 12, 18}, {10, 14}, 2},
        TextCase{"blockRightJustified",
                 "^FO0,0^AAN,9,5^FB60,5,0,R^FDAAAA AAAA AAAA^FS",
                 {6, 0, 54, 18},
                 {50, 14},
                 2},
        TextCase{"blockCentred", "^FO0,0^AAN,9,5^FB60,5,0,C^FDAAAA^FS", {18, 0, 24, 9}, {20, 5}, 1},
        TextCase{"blockHangingIndent",
                 "^FO0,0^AAN,9,5^FB60,5,0,L,12^FDAAAA AAAA AAAA AAAA^FS",
                 {0, 0, 54, 27},
                 {50, 23},
                 3},
        TextCase{"blockLineSpacing",
                 "^FO0,0^AAN,9,5^FB60,5,11^FDAA\\&AA^FS",
                 {0, 0, 12, 29},
                 {10, 25},
                 2},
        TextCase{"blockExtraLinesOverprintTheLast",
                 "^FO0,0^AAN,9,5^FB60,2^FDAA\\&AA\\&AA^FS",
                 {0, 0, 12, 18},
                 {10, 14},
                 2},
        TextCase{"textBlockCutsAtItsHeight",
                 "^FO0,0^AAN,9,5^TBN,60,18^FDAAAA AAAA AAAA AAAA AAAA AAAA^FS",
                 {0, 0, 54, 18},
                 {50, 14},
                 2},
        TextCase{"hexEscapes",
                 "^FO10,10^FH^FD_48_49^FS",
                 {10, 10, 12, 9},
                 {8, 5},
                 1,
                 "^FO10,10^FDHI^FS"},
        TextCase{"hexEscapesOwnIndicator",
                 "^FO10,10^FH#^FD#48#49^FS",
                 {10, 10, 12, 9},
                 {8, 5},
                 1,
                 "^FO10,10^FDHI^FS"},
        TextCase{"utf8",
                 "^CI28^FO10,10^FD\xC3\x84^FS",
                 {10, 10, 6, 9},
                 {3, 5},
                 1,
                 "^CI27^FO10,10^FD\xC4^FS"},
        TextCase{"codePage850",
                 "^CI0^FO10,10^FD\x8E^FS",
                 {10, 10, 6, 9},
                 {3, 5},
                 1,
                 "^CI28^FO10,10^FD\xC3\x84^FS"},
        TextCase{"changedPrefixes",
                 "^CC+~CT%+FO10,10+AAN,9,5+FDHI+FS",
                 {10, 10, 12, 9},
                 {8, 5},
                 1,
                 "^FO10,10^AAN,9,5^FDHI^FS"},
        TextCase{"reversedTextOverABox",
                 "^FO0,0^GB60,30,30^FS^FO5,5^FR^AAN,9,5^FDHI^FS",
                 {0, 0, 60, 30},
                 {60, 30},
                 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Font 0's cell of h dots has its baseline 3/4 down, the capitals filling the cell above it (the
// printer's documented baseline), and w stretches the glyphs by w/h.
TEST(RenderText, scalableFontCapitalsFillTheCellAboveTheBaseline) {
    struct Case {
        const char* zpl;
        QRect ink; // top, height and left exact; width within 2 dots
    };
    const QRect wide = RenderTest::inkBounds(picture("^FO10,10^A0N,80,80^FDHHHH^FS"));
    const Case cases[] = {
        {"^FO10,10^A0N,80,80^FDHHHH^FS", {wide.x(), 10, wide.width(), 60}},
        {"^FT10,70^A0N,80,80^FDHHHH^FS", {wide.x(), 10, wide.width(), 60}},
        {"^FO10,10^A0N,80^FDHHHH^FS", {wide.x(), 10, wide.width(), 60}},
        {"^FO10,10^A0N,40,40^FDHHHH^FS", {10 + (wide.x() - 10) / 2, 10, wide.width() / 2, 30}},
        {"^FO10,10^A0N,80,40^FDHHHH^FS", {10 + (wide.x() - 10) / 2, 10, wide.width() / 2, 60}},
    };
    // HHHH at 80 dots: four capitals and three gaps, about 2.4 h wide.
    EXPECT_NEAR(wide.width(), 190, 12);
    for (const Case& c : cases) {
        const QRect ink = RenderTest::inkBounds(picture(c.zpl));
        EXPECT_EQ(ink.top(), c.ink.top()) << c.zpl;
        EXPECT_EQ(ink.height(), c.ink.height()) << c.zpl;
        EXPECT_NEAR(ink.left(), c.ink.left(), 1) << c.zpl;
        EXPECT_NEAR(ink.width(), c.ink.width(), 2) << c.zpl;
    }
}

// Runs of columns with ink: each character's [left, right].
QList<std::pair<int, int>> inkColumns(const QImage& image) {
    QList<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y)
            ink = RenderTest::isBlack(image, x, y);
        if (ink && (runs.isEmpty() || runs.last().second != x - 1))
            runs.append({x, x});
        else if (ink)
            runs.last().second = x;
    }
    return runs;
}

// The bitmap fonts' cells at 8 dots/mm, from the font matrix table of the ZPL guide: the matrix
// (height x width) and the character size with its gap, as pitch. The widest capital fills the
// matrix width; capitals reach the cell's top and stand 3/4 of the way down.
TEST(RenderText, bitmapFontsFollowTheirMatrices) {
    struct Case {
        char font;
        int height;
        int width;
        int pitch;
    };
    const Case cases[] = {{'A', 9, 5, 6},    {'B', 11, 7, 9},   {'C', 18, 10, 12},
                          {'D', 18, 10, 12}, {'E', 28, 15, 20}, {'F', 26, 13, 16},
                          {'G', 60, 40, 48}, {'H', 21, 13, 19}};
    for (const Case& c : cases) {
        for (const int magnification : {1, 2}) {
            const int h = c.height * magnification;
            const int w = c.width * magnification;
            const QImage image =
                RenderTest::renderAt(QStringLiteral("^XA^PW400^LL200^FO10,10^A%1N,%2,%3"
                                                    "^FDWWW^FS^XZ")
                                         .arg(QChar::fromLatin1(c.font))
                                         .arg(h)
                                         .arg(w)
                                         .toLatin1(),
                                     8)
                    .labels.value(0);
            const std::string what = std::string(1, c.font) + " x" + std::to_string(magnification);
            const QRect ink = RenderTest::inkBounds(image);
            EXPECT_NEAR(ink.top(), 10, 1) << what;
            EXPECT_NEAR(ink.height(), 0.75 * h, 1) << what;
            const QList<std::pair<int, int>> columns = inkColumns(image);
            ASSERT_EQ(columns.size(), 3) << what;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                EXPECT_NEAR(columns[i].first, 10 + i * c.pitch * magnification, 1) << what;
                EXPECT_NEAR(columns[i].second - columns[i].first + 1, w, 1) << what;
            }
        }
    }
}

TEST(RenderText, reversedTextLeavesWhiteInTheBox) {
    const QImage image = picture("^FO0,0^GB60,30,30^FS^FO5,5^FR^AAN,9,5^FDHI^FS");
    int white = 0;
    for (int y = 5; y < 14; ++y) {
        for (int x = 5; x < 17; ++x)
            white += !RenderTest::isBlack(image, x, y);
    }
    EXPECT_GT(white, 10);
}

TEST(RenderText, unknownFontSkippedAndCounted) {
    const RenderResult result = RenderTest::renderAt("^XA^FO1,1^AQN,20^FDx^FS^XZ", 8);
    EXPECT_EQ(result.skipped.value(QStringLiteral("^AQ")), 1);
    EXPECT_TRUE(RenderTest::inkBounds(result.labels.value(0)).isEmpty());
}

// A font file gone (its package removed) is told with the package to install: no fallback font
// draws the text in other shapes, no crash.
TEST(RenderText, missingFontFileToldWithItsPackage) {
    for (const ZplFont::File& file : ZplFont::files())
        EXPECT_TRUE(QFile::exists(file.path)) << file.path.toStdString();
    EXPECT_TRUE(ZplFont::missingFile(ZplFont::files()).isEmpty());
    const QString error = ZplFont::missingFile(
        {ZplFont::files().value(0),
         {QStringLiteral("/nonexistent/Font.ttf"), QStringLiteral("fonts-x")}});
    EXPECT_EQ(error, QStringLiteral("The font /nonexistent/Font.ttf is missing; install the "
                                    "package fonts-x."));
}

} // namespace
