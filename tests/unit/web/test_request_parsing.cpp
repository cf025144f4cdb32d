// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/HttpMessage.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using FrameState = HttpFrameState;

// ---- The head of a request ----

struct HeadCase {
    const char* name;
    const char* block;
    const char* type;
    const char* path;
    // Expected values; nullopt: the key must be absent.
    std::vector<std::pair<const char*, std::optional<const char*>>> parameters;
};

void PrintTo(const HeadCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessHeaders : public ::testing::TestWithParam<HeadCase> {};

TEST_P(ProcessHeaders, parsesAsStated) {
    const HeadCase& c = GetParam();
    const HttpRequestHead head = Http::processHeaders(QString::fromUtf8(c.block));
    EXPECT_EQ(head.type, QString::fromUtf8(c.type));
    EXPECT_EQ(head.path, QString::fromUtf8(c.path));
    for (const auto& [key, value] : c.parameters) {
        const QString k = QString::fromUtf8(key);
        if (value) {
            EXPECT_TRUE(head.parameters.contains(k)) << key;
            EXPECT_EQ(head.parameters.value(k), QString::fromUtf8(*value)) << key;
        } else {
            EXPECT_FALSE(head.parameters.contains(k)) << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessHeaders,
    ::testing::Values(
        HeadCase{"queryPairsValueEndsAtSecondEquals",
                 "GET /ListPrinters?a=1&b=2=3 HTTP/1.1",
                 "GET",
                 "ListPrinters",
                 {{"a", "1"}, {"b", "2"}}},
        HeadCase{"rootTargetGivesEmptyPath", "GET / HTTP/1.1", "GET", "", {}},
        HeadCase{"percentAndPlusKeptAsSent",
                 "GET /Print?x=x%20y&p=a+b HTTP/1.1",
                 "GET",
                 "Print",
                 {{"x", "x%20y"}, {"p", "a+b"}}},
        HeadCase{"headerKeyAnyLetterCase",
                 "POST /Print HTTP/1.1\r\nauth-token: abc",
                 "POST",
                 "Print",
                 {{"Auth-Token", "abc"}, {"AUTH-TOKEN", "abc"}}},
        HeadCase{"headerValueCutAtColonSpace",
                 "GET /x HTTP/1.1\r\nX-Note: b: c",
                 "GET",
                 "x",
                 {{"X-Note", "b"}}},
        HeadCase{"headerReplacesQueryParameter",
                 "GET /Print?Auth-Token=q HTTP/1.1\r\nAuth-Token: h",
                 "GET",
                 "Print",
                 {{"auth-token", "h"}}},
        HeadCase{
            "laterQueryPieceReplacesEarlier", "GET /p?a=1&a=2 HTTP/1.1", "GET", "p", {{"a", "2"}}},
        HeadCase{"queryEndsAtSecondQuestionMark",
                 "GET /p?a=1?b=2 HTTP/1.1",
                 "GET",
                 "p",
                 {{"a", "1"}, {"b", std::nullopt}}},
        HeadCase{"pieceWithoutEqualsGivesEmptyValue",
                 "GET /p?flag HTTP/1.1",
                 "GET",
                 "p",
                 {{"flag", ""}}},
        HeadCase{"headerWithoutColonSpaceWholeLineIsKey",
                 "GET / HTTP/1.1\r\nHost:x\r\nBroken",
                 "GET",
                 "",
                 {{"Host:x", ""}, {"Broken", ""}, {"Host", std::nullopt}}},
        HeadCase{"methodOnly", "GET", "GET", "", {}}, HeadCase{"emptyBlock", "", "", "", {}},
        HeadCase{"targetWithoutVersion", "DELETE /Print", "DELETE", "Print", {}},
        HeadCase{"pathKeepsLaterSlashes", "GET //a/b?c=d HTTP/1.1", "GET", "/a/b", {{"c", "d"}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- Where a request ends ----

struct FrameCase {
    const char* name;
    QByteArray received;
    FrameState state;
    qsizetype bodyLength;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameRequest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameRequest, findsTheEndOfTheRequest) {
    const FrameCase& c = GetParam();
    HttpFrameLimits limits;
    limits.headerBytes = 64;
    limits.bodyBytes = 10;
    const HttpFrame frame = Http::frameRequest(c.received, limits);
    EXPECT_EQ(frame.state, c.state);
    EXPECT_EQ(frame.headerLength, c.received.indexOf("\r\n\r\n"));
    EXPECT_EQ(frame.bodyLength, c.bodyLength);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameRequest,
    ::testing::Values(
        FrameCase{"noBlankLineWaits", "GET / HTTP/1.1\r\nHost: x\r\n", FrameState::Incomplete, 0},
        FrameCase{"noContentLengthCompleteAtBlankLine", "GET / HTTP/1.1\r\n\r\n",
                  FrameState::Complete, 0},
        FrameCase{"bodyShortWaits", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc",
                  FrameState::Incomplete, 5},
        FrameCase{"bodyWholeComplete", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde",
                  FrameState::Complete, 5},
        FrameCase{"bytesBeyondBodyNotPartOfIt",
                  "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcdefg", FrameState::Complete, 5},
        FrameCase{"fieldNameAnyCase", "POST / HTTP/1.1\r\ncontent-length: 2\r\n\r\na",
                  FrameState::Incomplete, 2},
        FrameCase{"notANumberNoBody", "POST / HTTP/1.1\r\nContent-Length: 2x\r\n\r\n",
                  FrameState::Complete, 0},
        FrameCase{"negativeNoBody", "POST / HTTP/1.1\r\nContent-Length: -3\r\n\r\n",
                  FrameState::Complete, 0},
        FrameCase{"queryParameterIsNoHeader", "POST /?Content-Length=4 HTTP/1.1\r\n\r\n",
                  FrameState::Complete, 0},
        FrameCase{"bodyOverLimitRefusedAtOnce", "POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n",
                  FrameState::BodyTooLarge, 11},
        FrameCase{"hugeNumberRefused",
                  "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
                  FrameState::BodyTooLarge, 11},
        FrameCase{"headerOverLimitWithoutBlankLine", QByteArray(65, 'a'),
                  FrameState::HeaderTooLarge, 0},
        FrameCase{"headerOverLimitWithBlankLine", QByteArray(65, 'a') + "\r\n\r\n",
                  FrameState::HeaderTooLarge, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(FrameRequest, blankLineSplitAcrossPiecesIsFoundWhenSearchingOn) {
    const QByteArray received = "GET / HTTP/1.1\r\n\r\n";
    // The caller searched the first 16 bytes already ("...\r\n"), then "\r\n" arrived.
    const HttpFrame frame = Http::frameRequest(received, HttpFrameLimits(), 16);
    EXPECT_EQ(frame.state, FrameState::Complete);
    EXPECT_EQ(frame.headerLength, 14);
}

// ---- The reply ----

TEST(ReplyFrame, fixedHeaderLinesThenBodyUnchanged) {
    EXPECT_EQ(Http::replyFrame("[]"), QByteArray("HTTP/1.1 200 OK\r\n"
                                                 "Access-Control-Allow-Origin: *\r\n"
                                                 "Access-Control-Allow-Headers: *\r\n"
                                                 "Content-Type: application/json\r\n"
                                                 "Content-Length: 2\r\n"
                                                 "Connection: close\r\n"
                                                 "\r\n"
                                                 "[]"));
}

TEST(ReplyFrame, contentLengthCountsBytesNotCharacters) {
    const QByteArray body = QStringLiteral("{\"Notify\":\"Größe €\"}").toUtf8();
    const QByteArray reply = Http::replyFrame(body);
    ASSERT_EQ(body.size(), 24); // 20 characters
    EXPECT_TRUE(reply.contains("\r\nContent-Length: 24\r\n")) << reply.constData();
    EXPECT_TRUE(reply.endsWith(QByteArray(QByteArray("\r\n\r\n") + body)));
}

TEST(ReplyFrame, emptyBodyHasLengthZero) {
    EXPECT_TRUE(Http::replyFrame({}).endsWith("Content-Length: 0\r\nConnection: close\r\n\r\n"));
}

TEST(ReplyFrame, extraFieldsFollowTheAccessControlLines) {
    EXPECT_EQ(Http::replyFrame("", "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"),
              QByteArray("HTTP/1.1 200 OK\r\n"
                         "Access-Control-Allow-Origin: *\r\n"
                         "Access-Control-Allow-Headers: *\r\n"
                         "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
                         "Content-Type: application/json\r\n"
                         "Content-Length: 0\r\n"
                         "Connection: close\r\n"
                         "\r\n"));
}

struct PreflightCase {
    const char* name;
    const char* block;
    const char* fields;
};

void PrintTo(const PreflightCase& c, std::ostream* os) {
    *os << c.name;
}

class PreflightFields : public ::testing::TestWithParam<PreflightCase> {};

TEST_P(PreflightFields, onlyBrowserQuestionsAddFields) {
    const PreflightCase& c = GetParam();
    EXPECT_EQ(Http::preflightFields(Http::processHeaders(QString::fromUtf8(c.block))),
              QByteArray(c.fields));
}

constexpr const char* Methods = "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n";
constexpr const char* PrivateNetwork = "Access-Control-Allow-Private-Network: true\r\n";

INSTANTIATE_TEST_SUITE_P(
    Requests, PreflightFields,
    ::testing::Values(
        PreflightCase{"get", "GET /ListPrinters HTTP/1.1\r\nHost: x", ""},
        PreflightCase{"post", "POST /Print HTTP/1.1\r\nAuth-Token: t\r\nOrigin: http://a.test", ""},
        PreflightCase{"options",
                      "OPTIONS /Print HTTP/1.1\r\nAccess-Control-Request-Method: POST\r\n"
                      "Access-Control-Request-Headers: auth-token,content-type",
                      Methods},
        PreflightCase{"optionsInLowerCase", "options /Print HTTP/1.1", Methods},
        PreflightCase{"privateNetworkPreflight",
                      "OPTIONS /Print HTTP/1.1\r\nAccess-Control-Request-Method: POST\r\n"
                      "Access-Control-Request-Private-Network: true",
                      "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
                      "Access-Control-Allow-Private-Network: true\r\n"},
        PreflightCase{"privateNetworkOnGet",
                      "GET /ListPrinters HTTP/1.1\r\naccess-control-request-private-network: true",
                      PrivateNetwork},
        PreflightCase{"privateNetworkNotAsked",
                      "OPTIONS /Print HTTP/1.1\r\nAccess-Control-Request-Private-Network: false",
                      Methods},
        PreflightCase{"privateNetworkEmpty",
                      "GET / HTTP/1.1\r\nAccess-Control-Request-Private-Network: ", ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
