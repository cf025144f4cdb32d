// SPDX-License-Identifier: GPL-3.0-or-later
// The "Select a printer" dialog on the printers of the private CUPS server: what it shows, how its
// choices reach the batch, and the modal run the printer choice asks for.
#include "printers/PrinterChoiceModel.h"
#include "support/CatalogLoading.h"
#include "support/Rig.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"
#include "ui/SelectPrinterDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A test app whose settings name `queue` and its 4x6 inch label.
void selectQueue(TestApp& app, const Rig::LabelQueue& queue) {
    app.set(QStringLiteral("SelectedPrinter"), queue.description());
    app.set(QStringLiteral("SelectedSize"), QStringLiteral("w288h432"));
}

TEST(SelectPrinterDialog, preselectsSettingsPrinterAndPrintEndsWithTheChoice) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    TestApp app(folders.supportFolder());
    Rig::LabelQueue queue(QStringLiteral("Dialog"), QStringLiteral("Dialog Desk"));
    ASSERT_TRUE(queue.ok());
    selectQueue(app, queue);
    const BatchSelection& selection = app.batch().selection();

    loadPrinters(app.catalog());
    PrinterChoiceModel model(app.catalog(), app.settings(), app.batch().selection(), app.alerts());
    model.open();
    SelectPrinterDialog dialog(model);
    EXPECT_EQ(dialog.size(), QSize(429, 148));
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printersPopup"));
    auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("paperSizePopup"));
    auto* useForAll = dialog.findChild<QCheckBox*>(QStringLiteral("useForAllChk"));
    auto* print = dialog.findChild<QPushButton*>(QStringLiteral("printBtn"));
    ASSERT_TRUE(printers && sizes && useForAll && print);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Select a printer"));
    // The product icon stands left of the title, as in the settings window's title row.
    auto* icon = dialog.findChild<QLabel*>(QStringLiteral("iconCanv"));
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(useForAll->text(), QStringLiteral("Use for all in current print job"));
    EXPECT_FALSE(useForAll->isChecked());
    EXPECT_EQ(printers->itemText(0), QStringLiteral("Please Select"));
    EXPECT_EQ(printers->currentText(), queue.description());
    EXPECT_TRUE(sizes->isEnabled());
    EXPECT_EQ(sizes->itemText(0), QStringLiteral("Please Select"));
    ASSERT_TRUE(selection.printer());
    EXPECT_EQ(selection.printer()->description(), queue.description());
    ASSERT_TRUE(selection.size());
    EXPECT_EQ(selection.size()->keyword(), QStringLiteral("w288h432"));

    // "Please Select" empties the size pop-up; the settings keep their printer.
    printers->setCurrentIndex(0);
    EXPECT_FALSE(selection.printer());
    EXPECT_FALSE(sizes->isEnabled());
    EXPECT_EQ(sizes->count(), 0);
    printers->setCurrentIndex(1);
    EXPECT_EQ(app.settings().selectedPrinter(), queue.description());

    useForAll->setChecked(true);
    print->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(selection.useForAll());
    EXPECT_TRUE(app.alerts().take().isEmpty());
}

// The dialog shows the printers known at once and follows CUPS when it has been read again: a
// queue added meanwhile shows up, and the choice made stays.
TEST(SelectPrinterDialog, printerAddedMeanwhileShowsUpWhileOpen) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    TestApp app(folders.supportFolder());
    Rig::LabelQueue first(QStringLiteral("DialogFirst"), QStringLiteral("Dialog First Desk"));
    ASSERT_TRUE(first.ok());
    selectQueue(app, first);
    loadPrinters(app.catalog());
    Rig::LabelQueue added(QStringLiteral("DialogAdded"), QStringLiteral("Dialog Added Desk"));
    ASSERT_TRUE(added.ok());

    PrinterChoiceModel model(app.catalog(), app.settings(), app.batch().selection(), app.alerts());
    model.open();
    SelectPrinterDialog dialog(model);
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printersPopup"));
    ASSERT_TRUE(printers);
    EXPECT_EQ(printers->findText(added.description()), -1);
    EXPECT_EQ(printers->currentText(), first.description());

    ASSERT_TRUE(spinUntil([&] { return printers->findText(added.description()) > 0; }, 60000));
    EXPECT_EQ(printers->currentText(), first.description());
    ASSERT_TRUE(app.batch().selection().printer());
    EXPECT_EQ(app.batch().selection().printer()->description(), first.description());
    EXPECT_TRUE(app.alerts().take().isEmpty());
}

// The running program answers the printer choice's request with ask(): the choice is made only
// once the user pressed "Print" in the modal dialog, and the event loop is never run inside.
TEST(SelectPrinterDialog, askShowsTheDialogModallyAndTheChoiceFollowsPrint) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    TestApp app(folders.supportFolder());
    Rig::LabelQueue queue(QStringLiteral("DialogAsk"), QStringLiteral("Dialog Ask Desk"));
    ASSERT_TRUE(queue.ok());
    app.set(QStringLiteral("askPrinter"), true);
    selectQueue(app, queue);
    QObject::connect(&app.app().printerChooser(), &PrinterChooser::choiceRequested,
                     [](PrinterChoiceModel& model) { SelectPrinterDialog::ask(model); });

    // Plays the user: once the dialog is up and modal, ticks "Use for all" and presses "Print".
    bool wasModal = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<SelectPrinterDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        user.stop();
        wasModal = dialog->isModal();
        dialog->findChild<QCheckBox*>(QStringLiteral("useForAllChk"))->setChecked(true);
        dialog->findChild<QPushButton*>(QStringLiteral("printBtn"))->click();
    });
    user.start(20);

    loadPrinters(app.catalog());
    std::optional<std::optional<PrintTarget>> answer;
    app.app().printerChooser().choose(
        app.batch().selection(), std::nullopt, nullptr,
        [&answer](const std::optional<PrintTarget>& chosen) { answer = chosen; });
    // Returned at once, with the dialog up: nothing ran the user's timer meanwhile.
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(user.isActive());
    ASSERT_TRUE(spinUntil([&answer] { return answer.has_value(); }, 30000));
    const std::optional<PrintTarget> target = *answer;
    EXPECT_TRUE(wasModal);
    ASSERT_TRUE(target && target->printer);
    EXPECT_EQ(target->printer->description(), queue.description());
    ASSERT_TRUE(target->size);
    EXPECT_EQ(target->size->keyword(), QStringLiteral("w288h432"));
    EXPECT_TRUE(app.batch().selection().useForAll());
    ASSERT_TRUE(spinUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
}

} // namespace
