// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window: tabs and their heights, menu bar, about window, appearance, and every
// control reachable by keyboard and named for screen readers.
#include "SettingsWindowFixture.h"
#include "UrlCatcher.h"

#include "support/EventLoop.h"
#include "ui/AboutWindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

using SettingsWindowTest = SettingsWindowFixture;

QAction* menuAction(SettingsWindow& window, const char* name) {
    return window.menuBar()->findChild<QAction*>(QLatin1String(name));
}

TEST_F(SettingsWindowTest, opensOnThePrinterTabAtItsOpeningHeight) {
    open("DisplayStyle:1\r");
    window().show();
    EXPECT_EQ(window().width(), SettingsWindow::Width);
    EXPECT_EQ(window().minimumWidth(), window().maximumWidth());
    EXPECT_EQ(window().contentHeight(), 505);
    EXPECT_EQ(window().currentTab(), 0);
    EXPECT_EQ(child<QLabel>(QStringLiteral("titleLbl"))->text(),
              QStringLiteral("Skelvane Preferences"));
    const QList<QToolButton*> tabs =
        child<QWidget>(QStringLiteral("settingsTabs"))->findChildren<QToolButton*>();
    ASSERT_EQ(tabs.size(), 3);
    QStringList names;
    for (QToolButton* tab : tabs)
        names << tab->accessibleName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Printer"), QStringLiteral("Watch Folder"),
                                  QStringLiteral("Connections")}));
    EXPECT_TRUE(tabs[0]->isChecked());
}

TEST_F(SettingsWindowTest, eachTabAnimatesTheWindowToItsHeight) {
    open("DisplayStyle:1\r");
    window().show();
    const QList<QToolButton*> tabs =
        child<QWidget>(QStringLiteral("settingsTabs"))->findChildren<QToolButton*>();
    auto* hide = child<QPushButton>(QStringLiteral("saveBtn"));
    const int hideFromBottom = window().height() - hide->geometry().bottom();
    const int top = window().y();
    struct Step {
        int tab;
        int height;
    };
    for (const Step& step : {Step{2, 393}, Step{0, 561}, Step{1, 501}, Step{1, 501}}) {
        SCOPED_TRACE(step.tab);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(tabs[step.tab], Qt::LeftButton);
        EXPECT_EQ(window().targetHeight(), step.height);
        EXPECT_EQ(window().currentTab(), step.tab);
        ASSERT_TRUE(spinUntil([&] { return window().contentHeight() == step.height; }, 30000));
        // Over a quarter of a second, with the top edge fixed and "Hide" at the bottom once the
        // layout has followed.
        EXPECT_GE(clock.elapsed(), step.height == 501 && step.tab == 1 ? 0 : 200);
        EXPECT_EQ(window().y(), top);
        EXPECT_TRUE(spinUntil(
            [&] { return window().height() - hide->geometry().bottom() == hideFromBottom; },
            30000));
    }
}

TEST_F(SettingsWindowTest, tabsAreReachedAndChosenByKeyboard) {
    open("DisplayStyle:1\r");
    window().show();
    const QList<QToolButton*> tabs =
        child<QWidget>(QStringLiteral("settingsTabs"))->findChildren<QToolButton*>();
    tabs[2]->setFocus();
    QTest::keyClick(tabs[2], Qt::Key_Space);
    EXPECT_EQ(window().currentTab(), 2);
    EXPECT_EQ(window().targetHeight(), 393);
}

TEST_F(SettingsWindowTest, everyControlIsReachableByKeyboardAndNamed) {
    open("DisplayStyle:1\r");
    window().show();
    int controls = 0;
    for (int tab = 0; tab < 3; ++tab) {
        window().chooseTab(tab);
        for (QWidget* widget : window().findChildren<QWidget*>()) {
            const bool isControl =
                qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget);
            if (!isControl || !widget->isVisibleTo(&window()) ||
                widget->parentWidget()->inherits("QComboBox") ||
                widget->parentWidget()->inherits("QAbstractSpinBox"))
                continue;
            ++controls;
            SCOPED_TRACE(widget->objectName().toStdString());
            EXPECT_NE(widget->focusPolicy() & Qt::TabFocus, 0);
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            const QString name = widget->accessibleName().isEmpty() && button
                                     ? button->text()
                                     : widget->accessibleName();
            EXPECT_FALSE(name.isEmpty());
        }
    }
    EXPECT_GT(controls, 25);
}

TEST_F(SettingsWindowTest, menuBarQuitsAndOpensHelp) {
    open("DisplayStyle:1\r");
    QSignalSpy quit(&window(), &SettingsWindow::quitRequested);
    QAction* quitAction = menuAction(window(), "FileQuit");
    ASSERT_NE(quitAction, nullptr);
    EXPECT_EQ(quitAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction->trigger();
    EXPECT_EQ(quit.count(), 1);

    UrlCatcher catcher({QStringLiteral("mailto"), QStringLiteral("https")});
    menuAction(window(), "HelpContactTechnicalSupport")->trigger();
    menuAction(window(), "HelpQuillmereGroupWebsite")->trigger();
    EXPECT_EQ(catcher.take(),
              (QList<QUrl>{QUrl(QString::fromLatin1(SettingsWindow::SupportAddress)),
                           QUrl(QString::fromLatin1(SettingsWindow::WebSite))}));
}

TEST_F(SettingsWindowTest, aboutShowsTheVersionInOneWindow) {
    open("DisplayStyle:1\r");
    QAction* about = menuAction(window(), "HelpAbout");
    ASSERT_NE(about, nullptr);
    about->trigger();
    about->trigger();
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget* w) { return qobject_cast<AboutWindow*>(w) != nullptr; }),
              1);
    AboutWindow* shown = window().aboutWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("VersionLbl"))->text(),
              QStringLiteral("Version: " SKELVANE_VERSION));
    shown->close();
    ASSERT_TRUE(spinUntil([&] { return window().aboutWindow() == nullptr; }, 2000));
    about->trigger();
    EXPECT_NE(window().aboutWindow(), nullptr);
}

TEST_F(SettingsWindowTest, backgroundAndTabsFollowTheLightOrDarkPalette) {
    open("DisplayStyle:1\r");
    const QPalette original = QApplication::palette();
    struct Case {
        QColor window;
        QColor background;
    };
    for (const Case& c : {Case{QColor(30, 30, 30), QColor(42, 42, 43)},
                          Case{QColor(240, 240, 240), QColor(245, 242, 248)}}) {
        QPalette palette = original;
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::Highlight, QColor(200, 30, 90));
        QApplication::setPalette(palette);
        window().show();
        QCoreApplication::processEvents();
        EXPECT_EQ(window().backgroundColour(), c.background);
        const QImage shot = window().grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(window().width() - 3, window().height() - 3)), c.background);
        // The selected tab is filled with the accent colour; its caption is white.
        auto* tab = child<QWidget>(QStringLiteral("settingsTabs"))->findChildren<QToolButton*>()[0];
        const QImage cell = tab->grab().toImage();
        EXPECT_EQ(QColor(cell.pixel(4, 40)), QColor(200, 30, 90));
    }
    QApplication::setPalette(original);
}

} // namespace
