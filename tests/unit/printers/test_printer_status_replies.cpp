// SPDX-License-Identifier: GPL-3.0-or-later
// Reading how a printer says it stands: a ZPL printer's ~HS and ~HQES replies, CUPS's
// printer-state-reasons as ipptool prints them, and where a queue's printer is.
#include "printers/CupsPrinterState.h"
#include "printers/PpdFiles.h"
#include "printers/PrinterDevice.h"
#include "printers/ZplStatusReply.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

using State = PrinterCondition::State;

void PrintTo(const PrinterCondition& condition, std::ostream* os) {
    *os << condition.stateName().toStdString() << " [" << condition.reasons.join(u',').toStdString()
        << "] labels " << condition.labelsRemaining << " '" << condition.errorText.toStdString()
        << "'";
}

namespace {

const auto caseName = [](const auto& testInfo) { return std::string(testInfo.param.name); };

// The three ~HS strings, each framed as the printer frames it.
QByteArray hs(const char* first, const char* second, const char* third = "1234,0") {
    QByteArray reply;
    for (const char* string : {first, second, third})
        reply += '\x02' + QByteArray(string) + "\x03\r\n";
    return reply;
}

// The ~HQES block with these ERRORS and WARNINGS flag lines.
QByteArray hqes(const char* errors, const char* warnings = "0 00000000 00000000") {
    return "\x02\r\n  PRINTER STATUS\r\n    ERRORS:         " + QByteArray(errors) +
           "\r\n    WARNINGS:       " + QByteArray(warnings) + "\r\n\x03\r\n";
}

constexpr char First[] = "030,0,0,1245,000,0,0,0,000,0,0,0";
constexpr char Second[] = "000,0,0,0,1,2,6,0,00000000,1,000";
const QByteArray Ready = hs(First, Second) + hqes("0 00000000 00000000");

PrinterCondition condition(State state, QStringList reasons = {}, int labels = -1,
                           QString errorText = {}) {
    return {state, std::move(reasons), labels, std::move(errorText)};
}

struct ReplyCase {
    const char* name;
    QByteArray reply;
    PrinterCondition expected;
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ZplReply : public ::testing::TestWithParam<ReplyCase> {};
TEST_P(ZplReply, givesWhatItSaysWithCertainty) {
    EXPECT_EQ(ZplStatusReply::parse(GetParam().reply), GetParam().expected);
}

const QString Paper = QStringLiteral("paper-out");
const QString Paused = QStringLiteral("paused");
const QString Head = QStringLiteral("head-open");
const QString Ribbon = QStringLiteral("ribbon-out");

INSTANTIATE_TEST_SUITE_P(
    Replies, ZplReply,
    ::testing::Values(
        ReplyCase{"ready", Ready, condition(State::Ready, {}, 0)},
        ReplyCase{"readyWithoutErrorReport", hs(First, Second), condition(State::Ready, {}, 0)},
        ReplyCase{"errorReportFirst", hqes("0 00000000 00000000") + hs(First, Second),
                  condition(State::Ready, {}, 0)},
        ReplyCase{"paperOut", hs("030,1,0,1245,000,0,0,0,000,0,0,0", Second),
                  condition(State::PaperOut, {Paper}, 0)},
        ReplyCase{"paused", hs("030,0,1,1245,000,0,0,0,000,0,0,0", Second),
                  condition(State::Paused, {Paused}, 0)},
        ReplyCase{"headUp", hs(First, "000,0,1,0,1,2,6,0,00000000,1,000"),
                  condition(State::HeadOpen, {Head}, 0)},
        ReplyCase{"ribbonOut", hs(First, "000,0,0,1,1,2,6,0,00000000,1,000"),
                  condition(State::RibbonOut, {Ribbon}, 0)},
        ReplyCase{"labelWaitingAndLabelsLeft", hs(First, "000,0,0,0,1,2,6,1,00000042,1,000"),
                  condition(State::Ready, {QStringLiteral("label-waiting")}, 42)},
        ReplyCase{"tooHot", hs("030,0,0,1245,000,0,0,0,000,0,0,1", Second),
                  condition(State::Error, {QStringLiteral("head-too-hot")}, 0,
                            QStringLiteral("print head too hot"))},
        ReplyCase{"tooCold", hs("030,0,0,1245,000,0,0,0,000,0,1,0", Second),
                  condition(State::Error, {QStringLiteral("head-too-cold")}, 0,
                            QStringLiteral("print head too cold"))},
        // Head open comes first, then paper, ribbon, pause and other errors.
        ReplyCase{"severalAtOnce",
                  hs("030,1,1,1245,000,0,0,0,000,0,0,0", "000,0,1,1,1,2,6,0,00000003,1,000") +
                      hqes("1 00000000 0000000F"),
                  condition(State::HeadOpen,
                            {Paper, Paused, Head, Ribbon, QStringLiteral("cutter-fault")}, 3,
                            QStringLiteral("cutter fault"))},
        ReplyCase{"pausedBeforeError",
                  hs("030,0,1,1245,000,0,0,0,000,0,0,0", Second) + hqes("1 00000000 00000008"),
                  condition(State::Paused, {Paused, QStringLiteral("cutter-fault")}, 0,
                            QStringLiteral("cutter fault"))},
        // Some firmware leaves ~HS unanswered while out of media: the error report tells.
        ReplyCase{"errorReportAlone", hqes("1 00000000 00000001"),
                  condition(State::PaperOut, {Paper})},
        ReplyCase{"errorReportAloneSaysNothingWrong", hqes("0 00000000 00000000"),
                  condition(State::Unknown)},
        ReplyCase{"errorOfAnotherGroup", hs(First, Second) + hqes("1 00000100 00000000"),
                  condition(State::Error, {QStringLiteral("printer-error")}, 0)},
        ReplyCase{"errorBitWithoutName", hs(First, Second) + hqes("1 00000000 00100000"),
                  condition(State::Error, {QStringLiteral("printer-error")}, 0)},
        ReplyCase{"flagsWithoutTheirMark", hs(First, Second) + hqes("0 00000000 00000001"),
                  condition(State::Ready, {}, 0)},
        ReplyCase{"warnings",
                  hs(First, Second) + hqes("0 00000000 00000000", "1 00000000 0000000F"),
                  condition(State::Ready,
                            {QStringLiteral("calibrate-media"), QStringLiteral("clean-printhead"),
                             QStringLiteral("replace-printhead"), QStringLiteral("paper-near-end")},
                            0)},
        ReplyCase{"noiseAroundTheBlocks", "\x03junk" + Ready + "\x02tail",
                  condition(State::Ready, {}, 0)},
        ReplyCase{"nothing", QByteArray(), condition(State::Unknown)},
        ReplyCase{"garbage", QByteArray("\xff\xfe garbage,1,1,1\r\n"), condition(State::Unknown)},
        ReplyCase{"garbageInFrames", hs("a,b,c", "d,e,f,g,h") + hqes("x y z"),
                  condition(State::Unknown)},
        ReplyCase{"flagNotZeroOrOne", hs("030,2,0,1245", Second), condition(State::Unknown, {}, 0)},
        ReplyCase{"firstStringOnly", hs(First, Second).left(40), condition(State::Unknown)},
        // Cut short, but what was read whole is certain.
        ReplyCase{"cutShortAfterPaperOut", hs("030,1,0,1245,000,0,0,0,000,0,0,0", Second).left(40),
                  condition(State::PaperOut, {Paper})},
        ReplyCase{"cutShortInErrorReport", hs(First, Second) + hqes("1 00000000 00000004").left(40),
                  condition(State::Ready, {}, 0)},
        ReplyCase{"errorLineCutShort", hs(First, Second) + "\x02  ERRORS: 1 00000000\x03",
                  condition(State::Ready, {}, 0)},
        ReplyCase{"hexTooLong", hs(First, Second) + hqes("1 00000000 000000001"),
                  condition(State::Ready, {}, 0)},
        ReplyCase{"labelCountNotANumber", hs(First, "000,0,0,0,1,2,6,0,12ab,1,000"),
                  condition(State::Ready, {}, -1)},
        ReplyCase{"labelCountTooLong", hs(First, "000,0,0,0,1,2,6,0,999999999,1,000"),
                  condition(State::Ready, {}, -1)},
        ReplyCase{"shortStrings", hs("030,0,0", "000,0,0,0"), condition(State::Ready)}),
    caseName);

struct ErrorFlagCase {
    const char* name;
    const char* flags;
    State state;
    const char* reason;
    const char* words;
};
void PrintTo(const ErrorFlagCase& c, std::ostream* os) {
    *os << c.name;
}

class ZplErrorFlag : public ::testing::TestWithParam<ErrorFlagCase> {};
TEST_P(ZplErrorFlag, namesTheCondition) {
    const ErrorFlagCase& c = GetParam();
    const QByteArray line = "1 00000000 " + QByteArray(c.flags).rightJustified(8, '0');
    EXPECT_EQ(ZplStatusReply::parse(hs(First, Second) + hqes(line.constData())),
              condition(c.state, {QString::fromLatin1(c.reason)}, 0, QString::fromLatin1(c.words)));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ZplErrorFlag,
    ::testing::Values(
        ErrorFlagCase{"mediaOut", "1", State::PaperOut, "paper-out", ""},
        ErrorFlagCase{"ribbonOut", "2", State::RibbonOut, "ribbon-out", ""},
        ErrorFlagCase{"headOpen", "4", State::HeadOpen, "head-open", ""},
        ErrorFlagCase{"cutterFault", "8", State::Error, "cutter-fault", "cutter fault"},
        ErrorFlagCase{"headTooHot", "10", State::Error, "head-too-hot", "print head too hot"},
        ErrorFlagCase{"motorTooHot", "20", State::Error, "motor-too-hot", "motor too hot"},
        ErrorFlagCase{"badElement", "40", State::Error, "bad-printhead-element",
                      "bad print head element"},
        ErrorFlagCase{"headNotDetected", "80", State::Error, "printhead-not-detected",
                      "print head not detected"},
        ErrorFlagCase{"firmware", "100", State::Error, "invalid-firmware-configuration",
                      "invalid firmware configuration"},
        ErrorFlagCase{"thermistor", "200", State::Error, "printhead-thermistor-open",
                      "print head thermistor open"},
        ErrorFlagCase{"jam", "1000", State::Error, "paper-jam", "paper jam during retract"},
        ErrorFlagCase{"presenter", "2000", State::Error, "presenter-not-running",
                      "presenter not running"},
        ErrorFlagCase{"feed", "4000", State::Error, "paper-feed-error", "paper feed error"},
        ErrorFlagCase{"paperPath", "8000", State::Error, "paper-path-blocked",
                      "clear paper path failed"},
        ErrorFlagCase{"blackMarkCalibration", "40000", State::Error, "black-mark-calibration-error",
                      "black mark calibration error"},
        ErrorFlagCase{"blackMarkMissing", "80000", State::Error, "black-mark-not-found",
                      "black mark not found"}),
    caseName);

// The connection closes as soon as both replies are in, and not before.
TEST(ZplReplyComplete, onlyOnceBothRepliesAreWhole) {
    EXPECT_TRUE(ZplStatusReply::isComplete(Ready));
    EXPECT_TRUE(ZplStatusReply::isComplete(hqes("0 00000000 00000000") + hs(First, Second)));
    EXPECT_FALSE(ZplStatusReply::isComplete(Ready.chopped(4)));
    EXPECT_FALSE(ZplStatusReply::isComplete(hs(First, Second)));
    EXPECT_FALSE(ZplStatusReply::isComplete(hqes("1 00000000 00000001")));
    EXPECT_FALSE(ZplStatusReply::isComplete(QByteArray()));
}

struct CupsCase {
    const char* name;
    QString output;
    PrinterCondition expected;
};
void PrintTo(const CupsCase& c, std::ostream* os) {
    *os << c.name;
}

class CupsState : public ::testing::TestWithParam<CupsCase> {};
TEST_P(CupsState, reasonsBecomeTheCondition) {
    EXPECT_EQ(CupsPrinterState::parse(GetParam().output), GetParam().expected);
}

QString row(const char* state, const char* reasons) {
    return QStringLiteral("printer-state,printer-state-reasons\n%1,%2\n")
        .arg(QLatin1String(state), QLatin1String(reasons));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, CupsState,
    ::testing::Values(
        CupsCase{"idle", row("idle", "none"), condition(State::Ready)},
        CupsCase{"processing", row("processing", "none"), condition(State::Ready)},
        CupsCase{"stateAsNumber", row("3", "none"), condition(State::Ready)},
        CupsCase{"stopped", row("stopped", "none"), condition(State::Paused, {Paused})},
        CupsCase{"pausedReason", row("idle", "paused"), condition(State::Paused, {Paused})},
        CupsCase{"mediaEmpty", row("processing", "media-empty-error"),
                 condition(State::PaperOut, {Paper})},
        CupsCase{"mediaNeeded", row("idle", "media-needed-warning"),
                 condition(State::PaperOut, {Paper})},
        CupsCase{"mediaJam", row("idle", "media-jam-error"),
                 condition(State::Error, {QStringLiteral("media-jam")}, -1,
                           QStringLiteral("media jam"))},
        CupsCase{"coverOpen", row("idle", "cover-open-error"), condition(State::HeadOpen, {Head})},
        CupsCase{"doorOpen", row("idle", "door-open"), condition(State::HeadOpen, {Head})},
        CupsCase{"ribbonEmpty", row("idle", "marker-supply-empty-error"),
                 condition(State::RibbonOut, {Ribbon})},
        CupsCase{"offline", row("idle", "offline-report"),
                 condition(State::Unknown, {QStringLiteral("offline")})},
        CupsCase{"connecting", row("processing", "connecting-to-device"),
                 condition(State::Unknown, {QStringLiteral("offline")})},
        CupsCase{"severalQuoted", row("stopped", "\"paused,media-empty-error,offline-report\""),
                 condition(State::PaperOut, {Paused, Paper, QStringLiteral("offline")})},
        CupsCase{"otherError", row("idle", "input-tray-missing-error"),
                 condition(State::Error, {QStringLiteral("input-tray-missing")}, -1,
                           QStringLiteral("input tray missing"))},
        CupsCase{"warningsAndCupsOwnPassOver",
                 row("idle", "\"toner-low-warning,cups-missing-filter-error\""),
                 condition(State::Ready)},
        CupsCase{"oddCharactersInAReason", row("idle", "\"bad reason-error\""),
                 condition(State::Ready)},
        CupsCase{"unknownState", row("busy", "none"), condition(State::Unknown)},
        CupsCase{"headerOnly", QStringLiteral("printer-state,printer-state-reasons\n"),
                 condition(State::Unknown)},
        CupsCase{"extraField", row("idle", "none,extra"), condition(State::Unknown)},
        CupsCase{"error", QStringLiteral("ipptool: Unable to connect: Connection refused\n"),
                 condition(State::Unknown)},
        CupsCase{"nothing", QString(), condition(State::Unknown)}),
    caseName);

struct DeviceCase {
    const char* name;
    QString lpstat;
    QString queue;
    std::optional<PrinterDevice::Socket> expected;
};
void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class Device : public ::testing::TestWithParam<DeviceCase> {};
TEST_P(Device, socketOfTheQueuesPrinter) {
    const DeviceCase& c = GetParam();
    EXPECT_EQ(PrinterDevice::socketOf(PrinterDevice::uriOf(c.lpstat, c.queue)), c.expected);
}

const QString Listing = QStringLiteral("device for Label: usb://Maker/Model\n"
                                       "device for Label_4x6: socket://10.0.0.5:9101\n"
                                       "device for Backroom: socket://printer.example\n"
                                       "Gerät für Lokal: socket://[::1]:9100?waitof=false\n");

INSTANTIATE_TEST_SUITE_P(
    Listings, Device,
    ::testing::Values(DeviceCase{"withPort", Listing, QStringLiteral("Label_4x6"),
                                 PrinterDevice::Socket{QStringLiteral("10.0.0.5"), 9101}},
                      DeviceCase{"defaultPort", Listing, QStringLiteral("Backroom"),
                                 PrinterDevice::Socket{QStringLiteral("printer.example"), 9100}},
                      DeviceCase{"otherLanguageAndOptions", Listing, QStringLiteral("Lokal"),
                                 PrinterDevice::Socket{QStringLiteral("::1"), 9100}},
                      DeviceCase{"notASocket", Listing, QStringLiteral("Label"), std::nullopt},
                      DeviceCase{"notListed", Listing, QStringLiteral("Label_4"), std::nullopt},
                      DeviceCase{"noHost", QStringLiteral("device for Q: socket://:9100"),
                                 QStringLiteral("Q"), std::nullopt},
                      DeviceCase{"portZero", QStringLiteral("device for Q: socket://h:0"),
                                 QStringLiteral("Q"), std::nullopt},
                      DeviceCase{"portTooLarge", QStringLiteral("device for Q: socket://h:70000"),
                                 QStringLiteral("Q"), std::nullopt},
                      DeviceCase{"noDestinations", QStringLiteral("lpstat: No destinations added."),
                                 QStringLiteral("Q"), std::nullopt},
                      DeviceCase{"emptyQueue", Listing, QString(), std::nullopt}),
    caseName);

TEST(PpdLanguage, onlyTheZplModelDrivesZpl) {
    EXPECT_TRUE(Ppd::drivesZpl(QStringLiteral("*PPD-Adobe: \"4.3\"\r\n*cupsModelNumber: 18\r\n")));
    EXPECT_FALSE(Ppd::drivesZpl(QStringLiteral("*cupsModelNumber: 16\n"))); // EPL
    EXPECT_FALSE(Ppd::drivesZpl(QStringLiteral("*cupsModelNumber: 180\n")));
    EXPECT_FALSE(Ppd::drivesZpl(QStringLiteral("*% *cupsModelNumber: 18\n")));
    EXPECT_FALSE(Ppd::drivesZpl(QString()));
    EXPECT_TRUE(Ppd::fileDrivesZpl(
        QStringLiteral(SKELVANE_SOURCE_DIR "/resources/driver/quillmere-zpl-203.ppd")));
    EXPECT_FALSE(Ppd::fileDrivesZpl(QStringLiteral("/nonexistent/queue.ppd")));
}

} // namespace
