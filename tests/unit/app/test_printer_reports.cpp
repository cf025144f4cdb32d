// SPDX-License-Identifier: GPL-3.0-or-later
// What a printer reports reaches the user and the web service through the composition root,
// and until the printers are asked every one is unknown.
#include "support/CatalogLoading.h"
#include "support/FakeCupsQueues.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace {

TEST(PrinterReports, reportReachesTheUserByThePrinterDescription) {
    TestFolders folders;
    TestApp test(folders.supportFolder(), TestApp::Shell::Fake);
    FakeCupsQueues cups(test.fakeShell());
    cups.add(QStringLiteral("Desk_4"), QStringLiteral("Shipping Desk 4"));
    loadPrinters(test.catalog());
    Application& app = test.app();
    EXPECT_EQ(app.printerCondition(QStringLiteral("Desk_4")).state,
              PrinterCondition::State::Unknown);
    std::optional<PrinterCondition> answered;
    app.checkPrinter(QStringLiteral("Desk_4"), &app,
                     [&answered](const PrinterCondition& condition) { answered = condition; });
    ASSERT_TRUE(spinUntil([&answered] { return answered.has_value(); }, 3000));
    EXPECT_EQ(answered->state, PrinterCondition::State::Unknown);

    PrinterCondition paperOut;
    paperOut.state = PrinterCondition::State::PaperOut;
    Q_EMIT app.printerConditionChanged(QStringLiteral("Desk_4"), paperOut);
    Q_EMIT app.printerConditionChanged(QStringLiteral("Desk_4"), PrinterCondition{});
    Q_EMIT app.printerConditionChanged(QStringLiteral("Desk_4"),
                                       {PrinterCondition::State::Ready, {}, -1, {}});
    EXPECT_EQ(test.notifier().take(),
              (QStringList{QStringLiteral("'Shipping Desk 4' is out of paper | "),
                           QStringLiteral("'Shipping Desk 4' is ready again | ")}));
    EXPECT_TRUE(test.alerts().take().isEmpty());
}

} // namespace
