// SPDX-License-Identifier: GPL-3.0-or-later
// What the user is told as a printer's reports come in: each problem once, in plain words, and
// its end once; a printer that does not answer tells nothing.
#include "printing/PrinterProblemNotices.h"
#include "settings/SettingsStore.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingNotifier.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace {

using State = PrinterCondition::State;

PrinterCondition condition(State state, const char* errorText = "", int labelsRemaining = -1) {
    PrinterCondition c;
    c.state = state;
    c.errorText = QString::fromUtf8(errorText);
    c.labelsRemaining = labelsRemaining;
    return c;
}

struct NoticeCase {
    const char* name;
    // The reports in order, each of a queue: "Desk_4" is "Shipping Desk 4", "Back_Room" is
    // "Back Room".
    std::vector<std::pair<const char*, PrinterCondition>> reports;
    QStringList told; // "TITLE | BODY"
    bool showJobProblems = true;
};

void PrintTo(const NoticeCase& c, std::ostream* os) {
    *os << c.name;
}

class PrinterNotices : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(PrinterNotices, reportsAreToldAsListed) {
    const NoticeCase& c = GetParam();
    TestFolders folders;
    RecordingAlerts alerts;
    RecordingNotifier notifier;
    SettingsStore settings(folders.supportFolder(), alerts);
    settings.setValue(QStringLiteral("showJobProblems"), c.showJobProblems);
    PrinterProblemNotices notices(notifier, settings, [](const QString& queue) {
        return queue == QLatin1String("Desk_4") ? QStringLiteral("Shipping Desk 4")
                                                : QStringLiteral("Back Room");
    });
    for (const auto& [queue, report] : c.reports)
        notices.notePrinterCondition(QString::fromLatin1(queue), report);
    EXPECT_EQ(notifier.take(), c.told);
    EXPECT_TRUE(alerts.take().isEmpty());
}

const QString PaperOut = QStringLiteral("'Shipping Desk 4' is out of paper | ");
const QString ReadyAgain = QStringLiteral("'Shipping Desk 4' is ready again | ");

INSTANTIATE_TEST_SUITE_P(
    Reports, PrinterNotices,
    ::testing::Values(
        NoticeCase{"paperOut", {{"Desk_4", condition(State::PaperOut)}}, {PaperOut}},
        NoticeCase{"headOpen",
                   {{"Desk_4", condition(State::HeadOpen)}},
                   {QStringLiteral("'Shipping Desk 4' has its print head open | ")}},
        NoticeCase{"ribbonOut",
                   {{"Desk_4", condition(State::RibbonOut)}},
                   {QStringLiteral("'Shipping Desk 4' is out of ribbon | ")}},
        NoticeCase{"paused",
                   {{"Desk_4", condition(State::Paused)}},
                   {QStringLiteral("'Shipping Desk 4' is paused | ")}},
        NoticeCase{"error",
                   {{"Desk_4", condition(State::Error, "cutter fault")}},
                   {QStringLiteral("'Shipping Desk 4' reports an error: cutter fault | ")}},
        NoticeCase{"sameProblemAgainIsNotToldAgain",
                   {{"Desk_4", condition(State::PaperOut, "", 3)},
                    {"Desk_4", condition(State::PaperOut, "", 2)}},
                   {PaperOut}},
        NoticeCase{"anotherProblemIsNews",
                   {{"Desk_4", condition(State::PaperOut)},
                    {"Desk_4", condition(State::HeadOpen)},
                    {"Desk_4", condition(State::Error, "cutter fault")},
                    {"Desk_4", condition(State::Error, "head too hot")}},
                   {PaperOut, QStringLiteral("'Shipping Desk 4' has its print head open | "),
                    QStringLiteral("'Shipping Desk 4' reports an error: cutter fault | "),
                    QStringLiteral("'Shipping Desk 4' reports an error: head too hot | ")}},
        NoticeCase{"clearedIsToldOnce",
                   {{"Desk_4", condition(State::PaperOut)},
                    {"Desk_4", condition(State::Ready)},
                    {"Desk_4", condition(State::Ready)}},
                   {PaperOut, ReadyAgain}},
        NoticeCase{"clearedIsNotToldWithJobProblemsOff",
                   {{"Desk_4", condition(State::PaperOut)}, {"Desk_4", condition(State::Ready)}},
                   {PaperOut},
                   false},
        NoticeCase{"readyWithoutProblemIsNotTold", {{"Desk_4", condition(State::Ready)}}, {}},
        NoticeCase{"unknownIsNeverTold",
                   {{"Desk_4", condition(State::Unknown)},
                    {"Desk_4", condition(State::Ready)},
                    {"Desk_4", condition(State::Unknown)}},
                   {}},
        NoticeCase{"unknownDoesNotEndAProblem",
                   {{"Desk_4", condition(State::PaperOut)},
                    {"Desk_4", condition(State::Unknown)},
                    {"Desk_4", condition(State::PaperOut)},
                    {"Desk_4", condition(State::Unknown)},
                    {"Desk_4", condition(State::Ready)}},
                   {PaperOut, ReadyAgain}},
        NoticeCase{"printersAreToldApart",
                   {{"Desk_4", condition(State::PaperOut)},
                    {"Back_Room", condition(State::PaperOut)},
                    {"Back_Room", condition(State::Ready)}},
                   {PaperOut, QStringLiteral("'Back Room' is out of paper | "),
                    QStringLiteral("'Back Room' is ready again | ")}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
