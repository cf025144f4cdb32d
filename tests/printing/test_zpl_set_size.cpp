// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/BatchState.h"
#include "printing/ZPLRewrite.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct SizeCase {
    const char* name;
    QByteArray input;
    qint64 dpi;
    qint64 width;
    qint64 height;
    QByteArray expected;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name << ": " << c.dpi << "dpi " << c.width << 'x' << c.height << " \""
        << c.input.toStdString() << '"';
}

class ZplSetSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ZplSetSize, setsTheFirstWidthAndLength) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(ZPLModule::SetSize(c.input, c.dpi, c.width, c.height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZplSetSize,
    ::testing::Values(
        SizeCase{"fourBySixAt203", "^XA^PW400^LL600^FO50,50^XZ", 203, 4, 6,
                 "^XA\n^PW812\n\n^LL1218\n^FO50,50^XZ"},
        SizeCase{"onlyTheFirstOfThreeLabels", "^XA^PW400^FDa^XZ^XA^PW400^FDb^XZ^XA^PW400^FDc^XZ",
                 203, 4, 6, "^XA\n^PW812\n^FDa^XZ^XA^PW400^FDb^XZ^XA^PW400^FDc^XZ"},
        SizeCase{"lowerCaseAndWhiteSpace", "^XA^pw 400 \r\n^ll\t600\r\n^XZ", 300, 2, 1,
                 "^XA\n^PW600\n \r\n\n^LL300\n\r\n^XZ"},
        SizeCase{"valueAtTheEnd", "^XA^LL", 203, 4, 6, "^XA\n^LL1218\n"},
        SizeCase{"blankValueKeepsItsWhiteSpace", "^PW  ^XZ", 203, 1, 1, "\n^PW203\n  ^XZ"},
        SizeCase{"lengthOnly", "^XA^LL100^XZ", 203, 4, 6, "^XA\n^LL1218\n^XZ"},
        SizeCase{"noneLeavesTextAlone", "^XA^FO50,50^FDno size^XZ", 203, 4, 6,
                 "^XA^FO50,50^FDno size^XZ"},
        SizeCase{"zeroDpi", "^PW400^LL600", 0, 4, 6, "\n^PW0\n\n^LL0\n"},
        SizeCase{"binaryKeptAround", QByteArray("\xff\0^PW1^FD\x80", 10), 203, 1, 1,
                 QByteArray("\xff\0\n^PW203\n^FD\x80", 14)},
        SizeCase{"empty", "", 203, 4, 6, ""},
        SizeCase{"caretAtEnd", "^PW^", 203, 1, 1, "\n^PW203\n^"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class ZplSetSizeBatch : public ::testing::Test {
protected:
    void TearDown() override { Printing::resetState(); }
    static void select(const char* resolution, qint64 width, qint64 height) {
        auto printer = std::make_shared<QuillmerePrinter>();
        printer->Resolution = QString::fromLatin1(resolution);
        Printing::state().selectedPrinter = printer;
        Printing::state().selectedSize = std::make_shared<PaperSize>(
            QStringLiteral("2.25x1.25"), QStringLiteral("w162h90"), width, height);
    }
};

TEST_F(ZplSetSizeBatch, usesWholeInchesOfTheSelectedSize) {
    select("203dpi", 2, 1); // a 2.25 x 1.25 label is recorded in whole inches
    EXPECT_EQ(ZPLModule::SetSize("^PW1^LL1"), QByteArray("\n^PW406\n\n^LL203\n"));
}

TEST_F(ZplSetSizeBatch, resolutionWithoutDigitsGivesZero) {
    select("high", 4, 6);
    EXPECT_EQ(ZPLModule::SetSize("^PW1^LL1"), QByteArray("\n^PW0\n\n^LL0\n"));
}

TEST_F(ZplSetSizeBatch, noSizeSelectedLeavesTextAlone) {
    select("203dpi", 4, 6);
    Printing::state().selectedSize.reset();
    EXPECT_EQ(ZPLModule::SetSize("^PW1^LL1"), QByteArray("^PW1^LL1"));
}

} // namespace
