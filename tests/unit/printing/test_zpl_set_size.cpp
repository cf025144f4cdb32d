// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/ZplSetSize.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct SizeCase {
    const char* name;
    QByteArray input;
    qint64 dpi;
    double width;
    double height;
    QByteArray expected;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name << ": " << c.dpi << "dpi " << c.width << 'x' << c.height << " \""
        << c.input.toStdString() << '"';
}

class ZplSetSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ZplSetSize, setsTheFirstWidthAndLength) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(Zpl::setSize(c.input, c.dpi, c.width, c.height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZplSetSize,
    ::testing::Values(
        SizeCase{"fourBySixAt203", "^XA^PW400^LL600^FO50,50^XZ", 203, 4, 6,
                 "^XA\n^PW812\n\n^LL1218\n^FO50,50^XZ"},
        SizeCase{"fourBySixAt300", "^XA^PW400^LL600^XZ", 300, 4, 6, "^XA\n^PW1200\n\n^LL1800\n^XZ"},
        // Fractional sizes to the nearest dot: 456.75 x 253.75 and 675 x 375.
        SizeCase{"twoQuarterByOneQuarterAt203", "^XA^PW400^LL600^XZ", 203, 2.25, 1.25,
                 "^XA\n^PW457\n\n^LL254\n^XZ"},
        SizeCase{"twoQuarterByOneQuarterAt300", "^XA^PW400^LL600^XZ", 300, 2.25, 1.25,
                 "^XA\n^PW675\n\n^LL375\n^XZ"},
        SizeCase{"beyondAnyPrinter", "^PW1^LL1", 203, 1e300, -1e300, "\n^PW0\n\n^LL0\n"},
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

} // namespace
