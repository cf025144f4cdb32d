// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"
#include "printers/PrinterChoice.h"
#include "printers/PrinterDiscovery.h"
#include "printing/BatchState.h"
#include "support/Rig.h"
#include "support/TestFolders.h"
#include "ui/SelectPrinterDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(SelectPrinterDialog, preselectsSettingsPrinterAndPrintEndsWithTheChoice) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    QDir().mkpath(folders.supportFolder());
    App app(folders.supportFolder());
    app.prefs();
    Rig::LabelQueue queue(QStringLiteral("Dialog"), QStringLiteral("Dialog Desk"));
    ASSERT_TRUE(queue.ok());
    app.prefs().set(QStringLiteral("SelectedPrinter"), queue.description());
    app.prefs().set(QStringLiteral("SelectedSize"), QStringLiteral("w288h432"));
    Printing::resetState();

    Printers::SelectPrinterModel model;
    SelectPrinterDialog dialog(model);
    EXPECT_EQ(dialog.size(), QSize(429, 148));
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printersPopup"));
    auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("paperSizePopup"));
    auto* useForAll = dialog.findChild<QCheckBox*>(QStringLiteral("useForAllChk"));
    auto* print = dialog.findChild<QPushButton*>(QStringLiteral("printBtn"));
    ASSERT_TRUE(printers && sizes && useForAll && print);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Select a printer"));
    EXPECT_EQ(useForAll->text(), QStringLiteral("Use for all in current print job"));
    EXPECT_FALSE(useForAll->isChecked());
    EXPECT_EQ(printers->itemText(0), QStringLiteral("Please Select"));
    EXPECT_EQ(printers->currentText(), queue.description());
    EXPECT_TRUE(sizes->isEnabled());
    EXPECT_EQ(sizes->itemText(0), QStringLiteral("Please Select"));
    ASSERT_TRUE(Printing::state().selectedPrinter);
    EXPECT_EQ(Printing::state().selectedPrinter->ExternalName, queue.description());
    ASSERT_TRUE(Printing::state().selectedSize);
    EXPECT_EQ(Printing::state().selectedSize->InternalName, QStringLiteral("w288h432"));

    // "Please Select" empties the size pop-up; the settings keep their printer.
    printers->setCurrentIndex(0);
    EXPECT_FALSE(Printing::state().selectedPrinter);
    EXPECT_FALSE(sizes->isEnabled());
    EXPECT_EQ(sizes->count(), 0);
    printers->setCurrentIndex(1);
    EXPECT_EQ(app.prefs().text(QStringLiteral("SelectedPrinter")), queue.description());

    useForAll->setChecked(true);
    print->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Printing::state().useForBatch);
    Printing::resetState();
}

} // namespace
