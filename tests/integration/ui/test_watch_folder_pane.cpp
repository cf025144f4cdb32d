// SPDX-License-Identifier: GPL-3.0-or-later
// The "Watch Folder" page driven as a user drives it, the folder chooser answered by the test:
// every change is in the settings file at once and the folder watcher follows.
#include "SettingsWindowFixture.h"
#include "UrlCatcher.h"

#include "support/EventLoop.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using WatchFolderPaneTest = SettingsWindowFixture;

TEST_F(WatchFolderPaneTest, watchingWithoutFolderWaitsForOneThenStartsAtOnce) {
    open("watchFolder:False\rwatchLocation:\r");
    auto* watch = child<QCheckBox>(QStringLiteral("watchEnableChk"));
    auto* set = child<QPushButton>(QStringLiteral("setWatchLocBtn"));
    auto* frequency = child<QLineEdit>(QStringLiteral("CheckFrqFld"));
    auto* reveal = child<QPushButton>(QStringLiteral("revealWatchBtn"));
    EXPECT_FALSE(set->isEnabled());
    EXPECT_FALSE(frequency->isEnabled());

    watch->click();
    EXPECT_EQ(stored(QStringLiteral("watchFolder")), QStringLiteral("True"));
    EXPECT_TRUE(set->isEnabled());
    EXPECT_TRUE(frequency->isEnabled());
    EXPECT_FALSE(reveal->isEnabled());
    EXPECT_FALSE(app().app().folderWatcher().isActive());

    // A cancelled chooser and a chosen file change nothing. Without a folder the chooser opens
    // at home.
    set->click();
    EXPECT_EQ(chooser().startFolders().last(), QDir::homePath());
    chooser().answerWith(folders().writeFile(QStringLiteral("afile.zpl"), "^XA^XZ"));
    set->click();
    EXPECT_EQ(child<QLabel>(QStringLiteral("watchLocLbl"))->text(),
              QStringLiteral("Folder: Not Set"));
    EXPECT_EQ(stored(QStringLiteral("watchLocation")), QStringLiteral("<absent>"));

    const QString folder = makeFolder(QStringLiteral("watched"));
    chooser().answerWith(folder);
    set->click();
    EXPECT_EQ(chooser().prompts().last(),
              QStringLiteral("Select a folder to watch for files to print."));
    EXPECT_EQ(child<QLabel>(QStringLiteral("watchLocLbl"))->text(),
              QStringLiteral("Folder: ") + folder);
    EXPECT_TRUE(reveal->isEnabled());
    EXPECT_EQ(stored(QStringLiteral("watchLocation")), folder);
    EXPECT_TRUE(app().app().folderWatcher().isActive());
    // Asked again, it opens at the watched folder.
    set->click();
    EXPECT_EQ(chooser().startFolders().last(), folder);

    watch->click();
    EXPECT_EQ(stored(QStringLiteral("watchFolder")), QStringLiteral("False"));
    EXPECT_FALSE(app().app().folderWatcher().isActive());
}

TEST_F(WatchFolderPaneTest, typedFrequencyIsStoredAndTakesEffectAtOnce) {
    const QString folder = makeFolder(QStringLiteral("watched"));
    open("watchFolder:True\rwatchCheckFrequency:5\rwatchLocation:" + folder.toUtf8() + "\r");
    auto* frequency = child<QLineEdit>(QStringLiteral("CheckFrqFld"));
    EXPECT_EQ(frequency->text(), QStringLiteral("5"));
    struct Step {
        const char* typed; // after the field was emptied
        const char* field;
        const char* stored;
        int periodMs;
        const char* left; // the field once Enter has left it
    };
    for (const Step& step :
         {Step{"", "", "3", 3000, ""}, Step{"10", "10", "10", 10000, "10"},
          Step{"7x", "7", "7", 7000, "7"}, Step{"1234", "123", "123", 123000, "123"},
          Step{"0", "0", "1", 1000, "1"}, Step{"000", "000", "1", 1000, "1"}}) {
        SCOPED_TRACE(step.typed);
        frequency->setFocus();
        frequency->selectAll();
        QTest::keyClick(frequency, Qt::Key_Backspace);
        QTest::keyClicks(frequency, QLatin1String(step.typed));
        EXPECT_EQ(frequency->text(), QLatin1String(step.field));
        EXPECT_EQ(stored(QStringLiteral("watchCheckFrequency")), QLatin1String(step.stored));
        EXPECT_EQ(app().app().folderWatcher().periodMs(), step.periodMs);
        QTest::keyClick(frequency, Qt::Key_Return);
        EXPECT_EQ(frequency->text(), QLatin1String(step.left));
        EXPECT_EQ(stored(QStringLiteral("watchCheckFrequency")), QLatin1String(step.stored));
    }
}

// A period of 0 in the file is used as one second, and shown so.
TEST_F(WatchFolderPaneTest, zeroFrequencyFromTheFileShowsTheLowest) {
    open("watchFolder:True\rwatchCheckFrequency:0\r");
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("CheckFrqFld"))->text(), QStringLiteral("1"));
    EXPECT_EQ(app().app().folderWatcher().periodMs(), 1000);
    EXPECT_TRUE(fileUnchangedSinceOpening());
}

TEST_F(WatchFolderPaneTest, afterPrintSegmentsFollowTheMoveToFolder) {
    open("movDelDropped:False\rwatchDelMove:0\rwatchMoveLocation:\r");
    auto* deleteSegment = child<QPushButton>(QStringLiteral("afterPrintSegDelete"));
    auto* moveSegment = child<QPushButton>(QStringLiteral("afterPrintSegMove"));
    auto* setMove = child<QPushButton>(QStringLiteral("setMoveLocBtn"));
    auto* revealMove = child<QPushButton>(QStringLiteral("revealMoveLocBtn"));
    auto* movDel = child<QCheckBox>(QStringLiteral("movDelDroppedChk"));
    EXPECT_FALSE(moveSegment->isEnabled());
    movDel->click();
    EXPECT_EQ(stored(QStringLiteral("movDelDropped")), QStringLiteral("True"));
    EXPECT_TRUE(moveSegment->isEnabled());

    // "Move" without a folder asks for one at once, starting at home; cancelled, the choice
    // goes back to what is stored, and nothing is stored.
    moveSegment->click();
    ASSERT_EQ(chooser().prompts(),
              QStringList{QStringLiteral("Select a folder to move files to after print.")});
    EXPECT_EQ(chooser().startFolders(), QStringList{QDir::homePath()});
    EXPECT_EQ(stored(QStringLiteral("watchDelMove")), QStringLiteral("0"));
    EXPECT_TRUE(deleteSegment->isChecked());
    EXPECT_FALSE(setMove->isEnabled());
    EXPECT_FALSE(revealMove->isEnabled());
    EXPECT_TRUE(app().alerts().take().isEmpty());

    // Answered, "Move" stores the folder and the choice in one go.
    const QString folder = makeFolder(QStringLiteral("moved"));
    chooser().answerWith(folder);
    movDel->click();
    EXPECT_EQ(stored(QStringLiteral("movDelDropped")), QStringLiteral("False"));
    movDel->click();
    moveSegment->click();
    EXPECT_EQ(chooser().prompts().size(), 2);
    EXPECT_EQ(child<QLabel>(QStringLiteral("moveLocLbl"))->text(),
              QStringLiteral("Move To: ") + folder);
    EXPECT_EQ(stored(QStringLiteral("watchMoveLocation")), folder);
    EXPECT_EQ(stored(QStringLiteral("watchDelMove")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("movDelDropped")), QStringLiteral("True"));
    EXPECT_TRUE(revealMove->isEnabled());
    EXPECT_TRUE(moveSegment->isChecked());
    EXPECT_FALSE(app().settings().deleteAfterPrint());
    // "Set" opens the chooser at the move-to folder.
    setMove->click();
    EXPECT_EQ(chooser().startFolders().last(), folder);

    deleteSegment->click();
    EXPECT_EQ(stored(QStringLiteral("watchDelMove")), QStringLiteral("0"));
    EXPECT_FALSE(setMove->isEnabled());
    EXPECT_FALSE(revealMove->isEnabled());
    EXPECT_TRUE(movDel->isChecked());
    EXPECT_TRUE(app().alerts().take().isEmpty());
}

TEST_F(WatchFolderPaneTest, ignoreCheckBoxesStoreBooleans) {
    open("skipIncompatible:False\rIgnorePDFs:True\r");
    child<QCheckBox>(QStringLiteral("skipIncompatibleChk"))->click();
    EXPECT_EQ(stored(QStringLiteral("skipIncompatible")), QStringLiteral("True"));
    child<QCheckBox>(QStringLiteral("IgnorePDFChk"))->click();
    EXPECT_EQ(stored(QStringLiteral("IgnorePDFs")), QStringLiteral("False"));
    EXPECT_TRUE(app().settings().pdfsAllowed());
}

TEST_F(WatchFolderPaneTest, openFolderOpensEachFolderOrSaysWhereItIs) {
    const QString watched = makeFolder(QStringLiteral("watched"));
    const QString moved = makeFolder(QStringLiteral("moved dir"));
    open("watchFolder:True\rwatchLocation:" + watched.toUtf8() +
         "\rwatchDelMove:1\rwatchMoveLocation:" + moved.toUtf8() + "\r");
    {
        UrlCatcher catcher({QStringLiteral("file")});
        child<QPushButton>(QStringLiteral("revealWatchBtn"))->click();
        child<QPushButton>(QStringLiteral("revealMoveLocBtn"))->click();
        EXPECT_EQ(catcher.take(),
                  (QList<QUrl>{QUrl::fromLocalFile(watched), QUrl::fromLocalFile(moved)}));
        EXPECT_TRUE(app().alerts().take().isEmpty());
    }
    // Nothing opens folders (the test's platform has no file manager): the user is told where
    // the folder is.
    child<QPushButton>(QStringLiteral("revealMoveLocBtn"))->click();
    EXPECT_EQ(
        app().alerts().take(),
        QStringList{QStringLiteral("No file manager is set up to open folders. The folder is ") +
                    moved + QLatin1Char('.')});
}

// A path too long for the window is elided in the middle: its start and the folder's own name
// stay readable, and the whole path is in the tooltip and the accessible name.
TEST_F(WatchFolderPaneTest, longFolderPathIsElidedInTheMiddleWithTheWholeInItsTooltip) {
    const QString watched = makeFolder(QStringLiteral(
        "a folder with a rather long name/and another one below it/and yet another/labels"));
    open("watchFolder:True\rwatchLocation:" + watched.toUtf8() + "\r");
    window().show();
    window().chooseTab(1);
    auto* label = child<QLabel>(QStringLiteral("watchLocLbl"));
    const QString whole = QStringLiteral("Folder: ") + watched;
    ASSERT_TRUE(spinUntil([&] { return label->text() != whole; }, 30000));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Folder: /")));
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("/labels")));
    EXPECT_TRUE(label->text().contains(QChar(0x2026)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_EQ(label->toolTip(), whole);
    EXPECT_EQ(label->accessibleName(), whole);
}

struct HideCase {
    const char* name;
    bool watching;
    bool folderSet;
    bool confirmed;     // watching restarts on the folder
    bool stillWatching; // the box after Hide
};

class HideButton : public SettingsWindowFixture, public ::testing::WithParamInterface<HideCase> {};

TEST_P(HideButton, confirmsOrSwitchesOffWatchingAndHides) {
    const QString folder = makeFolder(QStringLiteral("watched"));
    QByteArray file = GetParam().watching ? "watchFolder:True\r" : "watchFolder:False\r";
    file += "watchLocation:" + (GetParam().folderSet ? folder.toUtf8() : QByteArray()) + "\r";
    open(file);
    QSignalSpy confirmed(&window(), &SettingsWindow::watchingConfirmed);
    window().show();
    child<QPushButton>(QStringLiteral("saveBtn"))->click();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(confirmed.count(), GetParam().confirmed ? 1 : 0);
    if (GetParam().confirmed) {
        EXPECT_EQ(confirmed.at(0).at(0).toString(), folder);
    }
    EXPECT_EQ(child<QCheckBox>(QStringLiteral("watchEnableChk"))->isChecked(),
              GetParam().stillWatching);
    EXPECT_EQ(app().settings().watchFolder(), GetParam().stillWatching);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HideButton,
    ::testing::Values(HideCase{"watchingWithFolder", true, true, true, true},
                      HideCase{"watchingWithoutFolder", true, false, false, false},
                      HideCase{"notWatching", false, true, false, false}),
    [](const ::testing::TestParamInfo<HideCase>& row) { return std::string(row.param.name); });

} // namespace
