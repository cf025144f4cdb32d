// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkParser.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Parameters = JobParameters;

// One link and the parameters it must yield, compared as a whole, so extra or missing keys fail
// too.
struct LinkCase {
    const char* name;
    QString link;
    Parameters expected;
};
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkParserLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkParserLinks, giveTheJobParameters) {
    const Parameters parsed = LinkParser::parse(GetParam().link);
    // On a mismatch, the keys that were actually parsed are printed to show which piece went
    // astray.
    EXPECT_EQ(parsed, GetParam().expected) << parsed.keys().join(u',').toStdString();
}

// Addr is the percent-encoded form of AddrDecoded, so each row can check that the url value is
// decoded.
const QString Addr = QStringLiteral("http%3A%2F%2F127.0.0.1%3A8080%2Flabels%2Flabel.zpl");
const QString AddrDecoded = QStringLiteral("http://127.0.0.1:8080/labels/label.zpl");

// The rows fix these parsing rules. The scheme and keys match in any case, while values keep their
// case. Only url, file, printer, notify and sender survive, and a key written as "?url" is
// unknown. A url value runs on through "&" until a printer, notify or sender piece, so its own
// query stays. In notifyWithoutEqualsIsEmpty, "&notify" stays inside url yet still yields an empty
// notify. A second "=" ends a value. A later duplicate replaces an earlier one. Decoding happens
// exactly once: "%252B" becomes "%2B".
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkParserLinks,
    ::testing::Values(
        LinkCase{"urlKeepsItsOwnQuery",
                 QStringLiteral("skvln://url=") + Addr +
                     QStringLiteral("%3Fa%3D1%26b%3D2&printer=Desk"),
                 {{QStringLiteral("url"), AddrDecoded + QStringLiteral("?a=1&b=2")},
                  {QStringLiteral("printer"), QStringLiteral("Desk")}}},
        LinkCase{"keysInAnyCaseValuesKeepTheirCase",
                 QStringLiteral("skvln://URL=") + Addr +
                     QStringLiteral("&NOTIFY=Order 42&sender=Shop"),
                 {{QStringLiteral("url"), AddrDecoded},
                  {QStringLiteral("notify"), QStringLiteral("Order 42")},
                  {QStringLiteral("sender"), QStringLiteral("Shop")}}},
        LinkCase{"unknownKeysDropped",
                 QStringLiteral("skvln://file=/tmp/label.zpl&copies=2"),
                 {{QStringLiteral("file"), QStringLiteral("/tmp/label.zpl")}}},
        LinkCase{"notifyWithoutEqualsIsEmpty",
                 QStringLiteral("skvln://url=") + Addr + QStringLiteral("&notify"),
                 {{QStringLiteral("url"), AddrDecoded + QStringLiteral("&notify")},
                  {QStringLiteral("notify"), QString()}}},
        LinkCase{"questionMarkMakesTheKeyUnknown", QStringLiteral("skvln://?url=") + Addr, {}},
        LinkCase{"valueEndsAtASecondEquals",
                 QStringLiteral("skvln://printer=Desk=2&sender=a=b"),
                 {{QStringLiteral("printer"), QStringLiteral("Desk")},
                  {QStringLiteral("sender"), QStringLiteral("a")}}},
        LinkCase{"laterPieceReplacesEarlier",
                 QStringLiteral("skvln://printer=One&printer=Two"),
                 {{QStringLiteral("printer"), QStringLiteral("Two")}}},
        LinkCase{"schemeInAnyCase",
                 QStringLiteral("SKVLN://file=/tmp/x%20y/label.zpl"),
                 {{QStringLiteral("file"), QStringLiteral("/tmp/x y/label.zpl")}}},
        LinkCase{"urlEndsAtPrinterNotifyAndSender",
                 QStringLiteral("skvln://sender=S&url=http://h/a.zpl?x=1&Notify=T&printer=P"),
                 {{QStringLiteral("url"), QStringLiteral("http://h/a.zpl?x=1")},
                  {QStringLiteral("notify"), QStringLiteral("T")},
                  {QStringLiteral("printer"), QStringLiteral("P")},
                  {QStringLiteral("sender"), QStringLiteral("S")}}},
        LinkCase{"utf8AfterDecoding",
                 QStringLiteral("skvln://notify=Bestellung%20f%C3%BCr%20M%C3%BCller"),
                 {{QStringLiteral("notify"), QStringLiteral("Bestellung für Müller")}}},
        LinkCase{"signedAddressDecodedOnce",
                 QStringLiteral("skvln://url=http%3A%2F%2Fh%2Fa.zpl%3Fs%3Dab%252Bc%2526d%2525e%2Bf"
                                "%26x%3D1&printer=P"),
                 {{QStringLiteral("url"), QStringLiteral("http://h/a.zpl?s=ab%2Bc%26d%25e+f&x=1")},
                  {QStringLiteral("printer"), QStringLiteral("P")}}},
        LinkCase{"empty", QStringLiteral("skvln://"), {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
