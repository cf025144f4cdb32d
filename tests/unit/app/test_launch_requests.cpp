// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LaunchRequests.h"
#include "app/SingleInstance.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Request = LaunchRequest;
using Kind = LaunchRequest::Kind;

struct ArgumentsCase {
    const char* name;
    QStringList arguments;
    bool laterLaunch;
    QList<Request> expected;
};
void PrintTo(const ArgumentsCase& c, std::ostream* os) {
    *os << c.name;
}

class LaunchArguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(LaunchArguments, becomeRequests) {
    const ArgumentsCase& c = GetParam();
    const QList<Request> requests =
        LaunchRequests::fromArguments(QStringLiteral("/home/desk"), c.arguments, c.laterLaunch);
    ASSERT_EQ(requests.size(), c.expected.size());
    for (qsizetype i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(int(requests[i].kind), int(c.expected[i].kind)) << i;
        EXPECT_EQ(requests[i].text, c.expected[i].text) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchArguments,
    ::testing::Values(
        ArgumentsCase{"bareLaterLaunchReopens", {}, true, {{Kind::Reopen, QString()}}},
        ArgumentsCase{"bareFirstLaunchAsksNothing", {}, false, {}},
        ArgumentsCase{"link",
                      {QStringLiteral("skvln://file=/tmp/x y/label.zpl")},
                      true,
                      {{Kind::OpenLink, QStringLiteral("skvln://file=/tmp/x y/label.zpl")}}},
        ArgumentsCase{"filesInOrderRelativeToTheCaller",
                      {QStringLiteral("b.zpl"), QStringLiteral("/tmp/a.zpl"),
                       QStringLiteral("../x/../c.epl")},
                      true,
                      {{Kind::OpenDocument, QStringLiteral("/home/desk/b.zpl")},
                       {Kind::OpenDocument, QStringLiteral("/tmp/a.zpl")},
                       {Kind::OpenDocument, QStringLiteral("/home/c.epl")}}},
        ArgumentsCase{"fileUrlFromTheDesktop",
                      {QStringLiteral("file:///tmp/x%20y/label.zpl")},
                      true,
                      {{Kind::OpenDocument, QStringLiteral("/tmp/x y/label.zpl")}}},
        ArgumentsCase{"testSwitchIsAFileWithoutTheTestSetting",
                      {QStringLiteral("--test-unhandled-error")},
                      true,
                      {{Kind::OpenDocument, QStringLiteral("/home/desk/--test-unhandled-error")}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct WireCase {
    const char* name;
    QByteArray message;
};
void PrintTo(const WireCase& c, std::ostream* os) {
    *os << c.name;
}

class SingleInstanceDecode : public ::testing::TestWithParam<WireCase> {};

TEST_P(SingleInstanceDecode, refusesAMalformedRequestWhole) {
    EXPECT_TRUE(SingleInstance::decode(GetParam().message).isEmpty());
}

QByteArray withLength(quint32 length, const QByteArray& payload) {
    QByteArray message("SKVLN1");
    for (int shift = 24; shift >= 0; shift -= 8)
        message.append(char((length >> shift) & 0xff));
    return message + payload;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleInstanceDecode,
    ::testing::Values(WireCase{"empty", QByteArray()}, WireCase{"wrongMagic", "HELLO!\0\0\0\1x"},
                      WireCase{"shorterThanItsLength", withLength(10, QByteArray("/tmp\0", 5))},
                      WireCase{"longerThanItsLength", withLength(2, QByteArray("/tmp\0", 5))},
                      WireCase{"notEndedByNul", withLength(4, "/tmp")},
                      WireCase{"lengthBeyondTheBound",
                               withLength(SingleInstance::MaxRequestBytes + 1,
                                          QByteArray(SingleInstance::MaxRequestBytes + 1, '\0'))},
                      WireCase{"tooManyArguments",
                               withLength(SingleInstance::MaxArguments + 2,
                                          QByteArray(SingleInstance::MaxArguments + 2, '\0'))}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SingleInstance, roundTripsFolderAndArguments) {
    const QStringList arguments = {QStringLiteral("skvln://url=http://h/a.zpl?a=1&b=2"),
                                   QStringLiteral("Ümlaut y.zpl"), QString()};
    EXPECT_EQ(
        SingleInstance::decode(SingleInstance::encode(QStringLiteral("/home/desk"), arguments)),
        QStringList{QStringLiteral("/home/desk")} + arguments);
}

} // namespace
