// SPDX-License-Identifier: GPL-3.0-or-later
// The "Printer" page driven as a user drives it: every change is in the settings file at once,
// loading writes nothing, and the app follows (label size of the batch, status item).
#include "SettingsWindowFixture.h"

#include "printers/BatchSelection.h"
#include "ui/PrinterPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>

#include <functional>

namespace {

using PrinterPaneTest = SettingsWindowFixture;

// One settings file, one control and what it must show after opening.
struct LoadCase {
    const char* name;
    QByteArray file;
    const char* control;
    std::function<bool(QWidget*)> holds;
};

std::function<bool(QWidget*)> showsRow(const char* text) {
    return [text](QWidget* w) {
        return static_cast<QComboBox*>(w)->currentText() == QLatin1String(text);
    };
}
std::function<bool(QWidget*)> isChecked(bool on) {
    return [on](QWidget* w) { return static_cast<QCheckBox*>(w)->isChecked() == on; };
}
std::function<bool(QWidget*)> isEnabled(bool on) {
    return [on](QWidget* w) { return w->isEnabled() == on; };
}
std::function<bool(QWidget*)> isShown(bool on) {
    return [on](QWidget* w) { return w->isVisibleTo(w->window()) == on; };
}
std::function<bool(QWidget*)> reads(const char* text) {
    return
        [text](QWidget* w) { return static_cast<QLabel*>(w)->text() == QString::fromUtf8(text); };
}

class PrinterPaneLoading : public SettingsWindowFixture,
                           public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PrinterPaneLoading, opensWithTheSettingsAndWritesNothing) {
    open(GetParam().file);
    auto* control = child<QWidget>(QLatin1String(GetParam().control));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(GetParam().holds(control));
    EXPECT_TRUE(fileUnchangedSinceOpening());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrinterPaneLoading,
    ::testing::Values(
        LoadCase{"fromDpi152", "FromDPI:152\rToDPI:600\r", "transFromPop", showsRow("152 DPI")},
        LoadCase{"toDpi600", "FromDPI:152\rToDPI:600\r", "transToPop", showsRow("600 DPI")},
        LoadCase{"oddDpiKeepsDefault", "FromDPI:250\r", "transFromPop", showsRow("203 DPI")},
        // Translating with a resolution no row stands for translates nothing: no row claims it.
        LoadCase{"oddDpiWhileTranslatingShowsNone", "TranslateDPI:True\rFromDPI:0\rToDPI:0\r",
                 "transFromPop", showsRow("")},
        LoadCase{"notificationsOff", "showNotifications:False\r", "notifChk", isChecked(false)},
        LoadCase{"jobProblemsOff", "showJobProblems:False\r", "jobProblemsChk", isChecked(false)},
        LoadCase{"jobProblemsWithoutKey", "showNotifications:False\r", "jobProblemsChk",
                 isChecked(true)},
        LoadCase{"askDisablesPrinter", "askPrinter:True\rSelectedPrinter:Desk 203\r", "printerPop",
                 isEnabled(false)},
        LoadCase{"askDisablesSize", "askPrinter:True\rSelectedPrinter:Desk 203\r", "paperSizePop",
                 isEnabled(false)},
        LoadCase{"printerInAnyCase", "askPrinter:False\rSelectedPrinter:desk 300\r", "printerPop",
                 showsRow("Desk 300")},
        LoadCase{"sizeSelected",
                 "askPrinter:False\rSelectedPrinter:Desk 300\rSelectedSize:w288h432\r",
                 "paperSizePop", showsRow("4.00x6.00")},
        LoadCase{"translateOn", "TranslateDPI:True\r", "transToPop", isEnabled(true)},
        LoadCase{"translateOff", "TranslateDPI:False\r", "transToPop", isEnabled(false)},
        LoadCase{"exactOn", "TranslateDPI:True\rTranslateExact:True\r", "transExactChk",
                 isChecked(true)},
        LoadCase{"exactMissingIsOff", "TranslateDPI:True\r", "transExactChk", isChecked(false)},
        LoadCase{"exactFollowsTranslate", "TranslateDPI:False\rTranslateExact:True\r",
                 "transExactChk", isEnabled(false)},
        LoadCase{"windowListOnly", "DisplayStyle:0\r", "ShowInPop", showsRow("Window List Only")},
        LoadCase{"windowListAndTray", "DisplayStyle:1\r", "ShowInPop",
                 showsRow("Window List & Tray")},
        LoadCase{"oddStyleKeepsDefault", "DisplayStyle:7\r", "ShowInPop", showsRow("Tray Only")},
        // Only the style without a tray icon leaves nothing on screen after "Hide".
        LoadCase{"windowListOnlySaysHowToComeBack", "DisplayStyle:0\r", "showInNoteLbl",
                 isShown(true)},
        LoadCase{"trayNeedsNoNote", "DisplayStyle:1\r", "showInNoteLbl", isShown(false)},
        // The exact translation scales images; the first one does not.
        LoadCase{"imagesNoteWithoutExact", "TranslateDPI:True\rTranslateExact:False\r",
                 "translateWarningLbl",
                 reads("Please note this will only work with ZPL files.\nImages will not be "
                       "scaled.")},
        LoadCase{"noImagesNoteWithExact", "TranslateDPI:True\rTranslateExact:True\r",
                 "translateWarningLbl", reads("Please note this will only work with ZPL files.")}),
    [](const ::testing::TestParamInfo<LoadCase>& row) { return std::string(row.param.name); });

TEST_F(PrinterPaneTest, choosingPrinterThenSizeStoresEachAtOnce) {
    open("askPrinter:False\rSelectedPrinter:Desk 203\rSelectedSize:w162h90\r");
    auto* printers = child<QComboBox>(QStringLiteral("printerPop"));
    auto* sizes = child<QComboBox>(QStringLiteral("paperSizePop"));
    ASSERT_EQ(printers->count(), 3);
    EXPECT_EQ(printers->itemText(0), QStringLiteral("Please Select"));

    printers->setCurrentIndex(printers->findText(QStringLiteral("Desk 300")));
    EXPECT_EQ(stored(QStringLiteral("SelectedPrinter")), QStringLiteral("Desk 300"));
    EXPECT_EQ(sizes->currentText(), QStringLiteral("2.25x1.25"));
    EXPECT_TRUE(sizes->isEnabled());
    EXPECT_EQ(stored(QStringLiteral("SelectedSize")), QStringLiteral("w162h90"));

    sizes->setCurrentIndex(sizes->findText(QStringLiteral("4.00x6.00")));
    EXPECT_EQ(stored(QStringLiteral("SelectedSize")), QStringLiteral("w288h432"));
    ASSERT_TRUE(app().batch().selection().size());
    EXPECT_EQ(app().batch().selection().size()->keyword(), QStringLiteral("w288h432"));

    // Choosing "Please Select" again changes nothing.
    sizes->setCurrentIndex(0);
    EXPECT_EQ(stored(QStringLiteral("SelectedSize")), QStringLiteral("w288h432"));

    // No printer: stored empty, which the file leaves out.
    printers->setCurrentIndex(0);
    EXPECT_EQ(stored(QStringLiteral("SelectedPrinter")), QStringLiteral("<absent>"));
    EXPECT_EQ(sizes->count(), 0);
    EXPECT_FALSE(sizes->isEnabled());
    EXPECT_EQ(stored(QStringLiteral("SelectedSize")), QStringLiteral("w288h432"));
}

// After a printer change the size pop-up shows a size of the new printer, and that size is the
// one stored and printed on, also once a batch that was open meanwhile has ended: the size of
// the same name, or the printer's first when it has none of that name.
TEST_F(PrinterPaneTest, printerChangeStoresTheSizeThePopUpShows) {
    const struct {
        const char* storedBefore;
        const char* printer;
        const char* shown;
        const char* storedAfter;
    } cases[] = {
        {"w144h72", "Desk 300", "2.00x1.00", "w144h72"},
        {"w999h999", "Desk 203", "4.00x6.00", "w288h432"},
    };
    open("askPrinter:False\rSelectedPrinter:Desk 203\r");
    auto* printers = child<QComboBox>(QStringLiteral("printerPop"));
    auto* sizes = child<QComboBox>(QStringLiteral("paperSizePop"));
    BatchSelection& selection = app().batch().selection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedBefore);
        app().settings().setValue(QStringLiteral("SelectedSize"), QLatin1String(c.storedBefore));
        selection.open();
        printers->setCurrentIndex(printers->findText(QLatin1String(c.printer)));
        EXPECT_EQ(sizes->currentText(), QLatin1String(c.shown));
        EXPECT_EQ(stored(QStringLiteral("SelectedSize")), QLatin1String(c.storedAfter));
        selection.close();
        ASSERT_TRUE(selection.size());
        EXPECT_EQ(selection.size()->keyword(), QLatin1String(c.storedAfter));
    }
}

// Ticking "Translate Size" stores the resolutions the pop-ups show, and pop-ups that showed none
// (the settings held none of theirs) show and store the usual pair.
TEST_F(PrinterPaneTest, translateTickedStoresTheResolutionsShown) {
    const struct {
        bool translating;
        int fromDpi;
        int toDpi;
        const char* from;
        const char* to;
    } cases[] = {
        {false, 0, 0, "203", "300"},
        {false, 152, 600, "152", "600"},
        {true, 0, 600, "203", "600"},
    };
    open("TranslateDPI:False\rFromDPI:0\rToDPI:0\r");
    auto* translate = child<QCheckBox>(QStringLiteral("TransSizeChk"));
    auto* from = child<QComboBox>(QStringLiteral("transFromPop"));
    auto* to = child<QComboBox>(QStringLiteral("transToPop"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromDpi);
        app().settings().setValue(QStringLiteral("TranslateDPI"), c.translating);
        app().settings().setValue(QStringLiteral("FromDPI"), c.fromDpi);
        app().settings().setValue(QStringLiteral("ToDPI"), c.toDpi);
        window().loadScreen(false);
        if (translate->isChecked())
            translate->click();
        translate->click();
        EXPECT_EQ(stored(QStringLiteral("TranslateDPI")), QStringLiteral("True"));
        EXPECT_EQ(from->currentText(), QLatin1String(c.from) + QStringLiteral(" DPI"));
        EXPECT_EQ(to->currentText(), QLatin1String(c.to) + QStringLiteral(" DPI"));
        EXPECT_EQ(stored(QStringLiteral("FromDPI")), QLatin1String(c.from));
        EXPECT_EQ(stored(QStringLiteral("ToDPI")), QLatin1String(c.to));
    }
}

// What the first run's loading chose is in the file at once: a known printer in its listed
// spelling, or none (stored empty, so left out of the file) in place of one that is not there.
TEST_F(PrinterPaneTest, firstRunStoresThePrinterLoadingChose) {
    const struct {
        const char* inMemory;
        const char* shown;
        const char* stored;
    } cases[] = {
        {"desk 300", "Desk 300", "Desk 300"},
        {"Gone Printer", "Please Select", "<absent>"},
    };
    open(QByteArray());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inMemory);
        app().settings().setValue(QStringLiteral("SelectedPrinter"),
                                  QString::fromLatin1(c.inMemory));
        ASSERT_TRUE(QFile::remove(app().settings().filePath()));
        window().loadScreen(true);
        EXPECT_EQ(child<QComboBox>(QStringLiteral("printerPop"))->currentText(),
                  QLatin1String(c.shown));
        EXPECT_EQ(stored(QStringLiteral("SelectedPrinter")), QLatin1String(c.stored));
    }
}

TEST_F(PrinterPaneTest, checkBoxesStoreTrueOrFalseAndSetWhatTheyGovern) {
    open("askPrinter:True\rSelectedPrinter:Desk 203\rTranslateDPI:False\r");
    auto* printers = child<QComboBox>(QStringLiteral("printerPop"));
    auto* sizes = child<QComboBox>(QStringLiteral("paperSizePop"));
    child<QCheckBox>(QStringLiteral("askChk"))->click();
    EXPECT_EQ(stored(QStringLiteral("askPrinter")), QStringLiteral("False"));
    EXPECT_TRUE(printers->isEnabled());
    EXPECT_TRUE(sizes->isEnabled());
    child<QCheckBox>(QStringLiteral("askChk"))->click();
    EXPECT_EQ(stored(QStringLiteral("askPrinter")), QStringLiteral("True"));
    EXPECT_FALSE(printers->isEnabled());

    child<QCheckBox>(QStringLiteral("ForceSizeChk"))->click();
    EXPECT_EQ(stored(QStringLiteral("forceSize")), QStringLiteral("True"));
    child<QCheckBox>(QStringLiteral("notifChk"))->click();
    EXPECT_EQ(stored(QStringLiteral("showNotifications")), QStringLiteral("False"));
    EXPECT_FALSE(app().settings().showNotifications());
    child<QCheckBox>(QStringLiteral("jobProblemsChk"))->click();
    EXPECT_EQ(stored(QStringLiteral("showJobProblems")), QStringLiteral("False"));
    EXPECT_FALSE(app().settings().showJobProblems());

    auto* to = child<QComboBox>(QStringLiteral("transToPop"));
    EXPECT_FALSE(to->isEnabled());
    child<QCheckBox>(QStringLiteral("TransSizeChk"))->click();
    EXPECT_EQ(stored(QStringLiteral("TranslateDPI")), QStringLiteral("True"));
    EXPECT_TRUE(to->isEnabled());
    to->setCurrentIndex(to->findText(QStringLiteral("600 DPI")));
    to->setCurrentIndex(to->findText(QStringLiteral("300 DPI")));
    EXPECT_EQ(stored(QStringLiteral("ToDPI")), QStringLiteral("300"));
    EXPECT_EQ(app().settings().toDpi(), 300);
    auto* from = child<QComboBox>(QStringLiteral("transFromPop"));
    from->setCurrentIndex(from->findText(QStringLiteral("152 DPI")));
    EXPECT_EQ(app().settings().fromDpi(), 152);

    auto* exact = child<QCheckBox>(QStringLiteral("transExactChk"));
    EXPECT_TRUE(exact->isEnabled());
    EXPECT_EQ(exact->accessibleName(), QStringLiteral("Keep printed sizes exactly"));
    auto* note = child<QLabel>(QStringLiteral("translateWarningLbl"));
    EXPECT_TRUE(note->text().contains(QStringLiteral("Images will not be scaled.")));
    exact->click();
    EXPECT_EQ(stored(QStringLiteral("TranslateExact")), QStringLiteral("True"));
    EXPECT_TRUE(app().settings().translateExact());
    EXPECT_FALSE(note->text().contains(QStringLiteral("Images")));
    exact->click();
    EXPECT_TRUE(note->text().contains(QStringLiteral("Images will not be scaled.")));
    exact->click();
    child<QCheckBox>(QStringLiteral("TransSizeChk"))->click();
    EXPECT_FALSE(exact->isEnabled());
    EXPECT_FALSE(from->isEnabled());
}

TEST_F(PrinterPaneTest, showInMakesAndRemovesTheStatusItemAndTaskbarEntry) {
    open("DisplayStyle:2\r");
    QSignalSpy wanted(&app().app(), &Application::statusItemWanted);
    auto* showIn = child<QComboBox>(QStringLiteral("ShowInPop"));
    EXPECT_FALSE(window().hasTaskbarEntry());

    auto* note = child<QLabel>(QStringLiteral("showInNoteLbl"));
    EXPECT_FALSE(note->isVisibleTo(&window()));
    showIn->setCurrentIndex(showIn->findText(QStringLiteral("Window List Only")));
    EXPECT_TRUE(note->isVisibleTo(&window()));
    EXPECT_EQ(stored(QStringLiteral("DisplayStyle")), QStringLiteral("0"));
    ASSERT_EQ(wanted.count(), 1);
    EXPECT_FALSE(wanted.takeFirst().at(0).toBool());
    EXPECT_TRUE(window().hasTaskbarEntry());

    showIn->setCurrentIndex(showIn->findText(QStringLiteral("Tray Only")));
    EXPECT_FALSE(note->isVisibleTo(&window()));
    EXPECT_EQ(stored(QStringLiteral("DisplayStyle")), QStringLiteral("2"));
    ASSERT_EQ(wanted.count(), 1);
    EXPECT_TRUE(wanted.takeFirst().at(0).toBool());
    EXPECT_FALSE(window().hasTaskbarEntry());

    // Without a tray the window keeps its entry whatever the style.
    window().setTrayAvailable(false);
    EXPECT_TRUE(window().hasTaskbarEntry());
}

TEST_F(PrinterPaneTest, launchAtLoginIsCheckedExactlyWhenTheEntryExists) {
    open("DisplayStyle:2\r");
    auto* startup = child<QCheckBox>(QStringLiteral("startupChk"));
    EXPECT_FALSE(startup->isChecked());
    startup->click();
    EXPECT_TRUE(autostart().exists());
    EXPECT_TRUE(startup->isChecked());
    startup->click();
    EXPECT_FALSE(autostart().exists());
    EXPECT_FALSE(startup->isChecked());

    // The entry cannot be made (its folder is a file): the click leaves the box unchecked.
    QDir(folders().root() + QStringLiteral("/config")).removeRecursively();
    folders().writeFile(QStringLiteral("config/autostart"), "not a folder");
    startup->click();
    EXPECT_FALSE(startup->isChecked());
    EXPECT_FALSE(autostart().exists());
}

} // namespace
