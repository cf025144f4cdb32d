// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery against the real CUPS tools: queues added with the project's script on a CUPS server
// of this test's own, so the table holds exactly them. What discovery makes of each kind of
// answer is checked on a fake shell in the printer catalog unit test.
#include "platform/ProcessShellRunner.h"
#include "printers/PrinterCatalog.h"
#include "support/CatalogLoading.h"
#include "support/QtPrinters.h"
#include "support/RecordingAlerts.h"
#include "support/Rig.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(PrinterCatalogWithCups, tableHoldsWhatTheQueuesSay) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::PrivateCups cups;
    ASSERT_TRUE(cups.ok());
    Rig::LabelQueue spaced(QStringLiteral("Desk_A"), QStringLiteral("Shipping Desk - 4"), 300);
    Rig::LabelQueue oneWord(QStringLiteral("Back"), QStringLiteral("Backroom"), 203);
    Rig::LabelQueue labeller(QStringLiteral("Lab"), QStringLiteral("Front - Labeller"), 203);
    Rig::LabelQueue twinFirst(QStringLiteral("Twin1"), QStringLiteral("Twin"), 203);
    Rig::LabelQueue twinSecond(QStringLiteral("Twin2"), QStringLiteral("Twin"), 300);
    Rig::LabelQueue odd(QStringLiteral("Odd;Q&$x|y"), QStringLiteral("Odd Queue"), 203);
    ASSERT_TRUE(spaced.ok() && oneWord.ok() && labeller.ok() && twinFirst.ok() && twinSecond.ok() &&
                odd.ok());
    const QString rawQueue = QStringLiteral("Plain_%1").arg(QCoreApplication::applicationPid());
    ASSERT_EQ(Rig::run(QStringLiteral("lpadmin -p %1 -E -v socket://127.0.0.1:9 -D 'No Driver'")
                           .arg(rawQueue)),
              0);

    RecordingAlerts alerts;
    ProcessShellRunner shell(alerts);
    PrinterCatalog catalog(shell);
    loadPrinters(catalog);
    const PrinterTable& table = catalog.table();
    // "lpstat -v" lists queues by name; the second "Twin" queue replaces the first.
    EXPECT_EQ(table.descriptions(),
              QList<QString>({QStringLiteral("Backroom"), QStringLiteral("Shipping Desk - 4"),
                              QStringLiteral("Front - Labeller"), QStringLiteral("Odd Queue"),
                              QStringLiteral("No Driver"), QStringLiteral("Twin")}));

    const PrinterRef desk = catalog.printer(QStringLiteral("shipping desk - 4"));
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->queueName(), spaced.queue());
    EXPECT_TRUE(desk->hasLabelDriver());
    EXPECT_EQ(desk->resolution(), QStringLiteral("300dpi"));
    EXPECT_EQ(desk->ppdPath(),
              QDir(folders.driverFolder()).filePath(QStringLiteral("ShippingDesk4.PPD")));
    const auto sizes = catalog.paperSizes(QStringLiteral("Shipping Desk - 4"));
    ASSERT_TRUE(sizes);
    EXPECT_FALSE(sizes->isEmpty());

    EXPECT_EQ(catalog.printer(QStringLiteral("Backroom"))->resolution(), QStringLiteral("203dpi"));
    EXPECT_FALSE(catalog.printer(QStringLiteral("Front - Labeller"))->hasLabelDriver());
    EXPECT_EQ(catalog.printer(QStringLiteral("Twin"))->queueName(), twinSecond.queue());

    // Shell characters in a queue name reach lpoptions as one word.
    const PrinterRef oddOne = catalog.printer(QStringLiteral("Odd Queue"));
    ASSERT_TRUE(oddOne);
    EXPECT_EQ(oddOne->queueName(), odd.queue());
    EXPECT_TRUE(oddOne->hasLabelDriver());
    EXPECT_EQ(oddOne->resolution(), QStringLiteral("203dpi"));

    const PrinterRef plain = catalog.printer(QStringLiteral("No Driver"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasLabelDriver());
    EXPECT_TRUE(plain->resolution().isEmpty());
    EXPECT_FALSE(plain->ppdPath());
    EXPECT_TRUE(alerts.take().isEmpty());
    Rig::run(QStringLiteral("lpadmin -x ") + rawQueue);
}

TEST(PrinterCatalogWithCups, noQueuesGivesAnEmptyTableAndTheShellAlert) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::PrivateCups cups;
    ASSERT_TRUE(cups.ok());
    RecordingAlerts alerts;
    ProcessShellRunner shell(alerts);
    PrinterCatalog catalog(shell);
    loadPrinters(catalog);
    EXPECT_TRUE(catalog.table().isEmpty());
    const QStringList alertTexts = alerts.take();
    ASSERT_EQ(alertTexts.size(), 1);
    EXPECT_TRUE(alertTexts.first().startsWith(QStringLiteral("Error: 1\r\r")))
        << qPrintable(alertTexts.first());
}

} // namespace
