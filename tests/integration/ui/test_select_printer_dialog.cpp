// SPDX-License-Identifier: GPL-3.0-or-later
// The "Select a printer" dialog on the printers of the private CUPS server: what it shows, how its
// choices reach the batch, and the modal run the printer choice asks for.
#include "printers/PrinterChoiceModel.h"
#include "support/CatalogLoading.h"
#include "support/EventLoop.h"
#include "support/FakeCupsQueues.h"
#include "support/Rig.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"
#include "ui/SelectPrinterDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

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
        app.batch().selection(), std::nullopt, QStringLiteral("Print label.zpl"), nullptr,
        [&answer](const PrinterChooser::Choice& chosen) { answer = chosen.target; });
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

// ---- The dialog as the dispatch shows it, on fake CUPS queues ----

// The program's services with one label printer of a fake CUPS, "askPrinter" on and the choice
// answered by the real dialog, as the running program wires it.
class AskedDialog : public ::testing::Test {
protected:
    AskedDialog() {
        FakeCupsQueues queues(app.fakeShell());
        queues.add(QStringLiteral("Desk203"), QStringLiteral("Desk 203"));
        EXPECT_TRUE(FakeCupsQueues::installPpd(folders.driverFolder(), QStringLiteral("Desk 203")));
        loadPrinters(app.catalog());
        app.set(QStringLiteral("askPrinter"), true);
        app.set(QStringLiteral("SelectedPrinter"), QStringLiteral("Desk 203"));
        QObject::connect(&app.app().printerChooser(), &PrinterChooser::choiceRequested,
                         [](PrinterChoiceModel& model) { SelectPrinterDialog::ask(model); });
        app.fakeShell().takeCommandLines();
    }
    ~AskedDialog() override {
        // A dialog a failed test left up would answer into the next test.
        if (SelectPrinterDialog* dialog = shown())
            dialog->reject();
        spinUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
    }

    // A label file a minute old: ready for the watched folder too.
    QString write(const QString& relative) {
        const QString path = folders.writeFile(relative, "^XA^FDlabel^FS^XZ");
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                             QFileDevice::FileModificationTime);
        return path;
    }
    // Dispatches `path` and waits until the dialog is up; the result arrives in `result`.
    SelectPrinterDialog* dispatch(const QString& path, PrintOrigin origin) {
        app.queue().enqueue({FileItem(path), origin, std::nullopt,
                             [this](const DispatchResult& done) { result = done; }});
        spinUntil([this] { return shown() != nullptr; }, 10000);
        return shown();
    }
    static SelectPrinterDialog* shown() {
        auto* dialog = qobject_cast<SelectPrinterDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    QStringList lprCommands() {
        QStringList lpr = app.fakeShell().takeCommandLines();
        lpr.removeIf([](const QString& line) { return !line.startsWith(QStringLiteral("lpr")); });
        return lpr;
    }

    TestFolders folders;
    TestApp app{folders.supportFolder(), TestApp::Shell::Fake};
    std::optional<DispatchResult> result;
};

enum class Decline { CancelButton, Escape, CloseButton };

struct TitleCase {
    const char* name;
    PrintOrigin origin;
    QStringList files; // written below the dispatched folder (one file: dispatched alone)
    const char* title; // a wildcard pattern: ? stands for any one character
    Decline decline;
};
void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class AskedDialogTitles : public AskedDialog, public ::testing::WithParamInterface<TitleCase> {};

// The title says what asks and for which file; each way of declining ends the dispatch with
// nothing printed and the files where they were.
TEST_P(AskedDialogTitles, titleNamesFileAndOriginAndDeclineLeavesItAlone) {
    const TitleCase& c = GetParam();
    QStringList paths;
    for (const QString& file : c.files)
        paths.append(write(QStringLiteral("in/") + file));
    SelectPrinterDialog* dialog =
        dispatch(paths.size() == 1 ? paths[0] : folders.root() + QStringLiteral("/in"), c.origin);
    ASSERT_TRUE(dialog);
    // A folder's files come in the order the file system gives them.
    EXPECT_TRUE(QRegularExpression::fromWildcard(QString::fromLatin1(c.title), Qt::CaseSensitive)
                    .match(dialog->windowTitle())
                    .hasMatch())
        << dialog->windowTitle().toStdString();
    switch (c.decline) {
    case Decline::CancelButton:
        dialog->findChild<QPushButton*>(QStringLiteral("cancelBtn"))->click();
        break;
    case Decline::Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    case Decline::CloseButton:
        dialog->close();
        break;
    }
    ASSERT_TRUE(spinUntil([this] { return result.has_value(); }, 10000));
    EXPECT_TRUE(result->cancelled);
    EXPECT_EQ(result->handedOver, 0);
    EXPECT_TRUE(lprCommands().isEmpty());
    for (const QString& path : paths)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_FALSE(app.queue().isBusy());
    EXPECT_TRUE(app.alerts().take().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, AskedDialogTitles,
    ::testing::Values(TitleCase{"dropped",
                                PrintOrigin::Dropped,
                                {QStringLiteral("label.zpl")},
                                "Print label.zpl",
                                Decline::Escape},
                      TitleCase{"droppedFolder",
                                PrintOrigin::Dropped,
                                {QStringLiteral("a.zpl"), QStringLiteral("b.zpl"),
                                 QStringLiteral("c.zpl")},
                                "Print ?.zpl and 2 more files",
                                Decline::CancelButton},
                      TitleCase{"watched",
                                PrintOrigin::WatchFolder,
                                {QStringLiteral("label.zpl"), QStringLiteral("notes.txt")},
                                "Print label.zpl (from the watched folder)",
                                Decline::CloseButton},
                      TitleCase{"link",
                                PrintOrigin::RemoteJob,
                                {QStringLiteral("label.zpl")},
                                "Print label.zpl (from a link)",
                                Decline::Escape},
                      TitleCase{"webPage",
                                PrintOrigin::WebRequest,
                                {QStringLiteral("label.zpl")},
                                "Print label.zpl (from a web page)",
                                Decline::CancelButton}),
    [](const ::testing::TestParamInfo<TitleCase>& row) { return std::string(row.param.name); });

// "Please Select" is no printer to print on: Print is off and Enter does nothing until a printer
// is chosen, and then Enter prints there.
TEST_F(AskedDialog, enterPrintsOnceAPrinterIsChosen) {
    app.set(QStringLiteral("SelectedPrinter"), QStringLiteral("Gone"));
    const QString label = write(QStringLiteral("label.zpl"));
    SelectPrinterDialog* dialog = dispatch(label, PrintOrigin::Dropped);
    ASSERT_TRUE(dialog);
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printersPopup"));
    auto* print = dialog->findChild<QPushButton*>(QStringLiteral("printBtn"));
    ASSERT_TRUE(printers && print);
    EXPECT_EQ(printers->currentIndex(), 0);
    EXPECT_FALSE(print->isEnabled());
    // The placeholder cannot be picked from the list either.
    EXPECT_FALSE(printers->model()->flags(printers->model()->index(0, 0)) & Qt::ItemIsEnabled);
    // An answer would close the dialog at once, within the key's handling.
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_EQ(shown(), dialog);
    EXPECT_TRUE(app.queue().isBusy());

    printers->setCurrentIndex(printers->findText(QStringLiteral("Desk 203")));
    EXPECT_TRUE(print->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this] { return result.has_value(); }, 10000));
    EXPECT_FALSE(result->cancelled);
    EXPECT_EQ(result->handedOver, 1);
    EXPECT_EQ(lprCommands().size(), 1);
    EXPECT_EQ(app.settings().selectedPrinter(), QStringLiteral("Gone"));
}

// Tab goes down the choices, then to Print and Cancel.
TEST_F(AskedDialog, tabOrderGoesFromPrinterToSizeToPrintToCancel) {
    SelectPrinterDialog* dialog =
        dispatch(write(QStringLiteral("label.zpl")), PrintOrigin::Dropped);
    ASSERT_TRUE(dialog);
    auto* start = dialog->findChild<QComboBox*>(QStringLiteral("printersPopup"));
    ASSERT_TRUE(start);
    QStringList order{start->objectName()};
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->window() == dialog)
            order.append(w->objectName());
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("printersPopup"), QStringLiteral("paperSizePopup"),
                                  QStringLiteral("useForAllChk"), QStringLiteral("printBtn"),
                                  QStringLiteral("cancelBtn")}));
    dialog->reject();
    ASSERT_TRUE(spinUntil([this] { return result.has_value(); }, 10000));
}

} // namespace
