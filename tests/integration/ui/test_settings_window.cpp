// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window: tabs and their heights, menu bar, about window, appearance, and every
// control reachable by keyboard and named for screen readers.
#include "SettingsWindowFixture.h"
#include "UrlCatcher.h"

#include "support/EventLoop.h"
#include "ui/AboutWindow.h"
#include "ui/SettingsTabButton.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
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
    // Tall enough for the first tab at once, so nothing of it is cut when the window opens.
    EXPECT_EQ(window().contentHeight(), window().heightForTab(0));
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
    // At the usual font size, the designed heights.
    EXPECT_EQ(window().heightForTab(2), 561);
    EXPECT_EQ(window().heightForTab(1), 501);
    for (const int tab : {2, 0, 1, 1}) {
        SCOPED_TRACE(tab);
        const int height = window().heightForTab(tab);
        const bool changes = height != window().contentHeight();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(tabs[tab], Qt::LeftButton);
        EXPECT_EQ(window().targetHeight(), height);
        EXPECT_EQ(window().currentTab(), tab);
        ASSERT_TRUE(spinUntil([&] { return window().contentHeight() == height; }, 30000));
        // Over a quarter of a second, with the top edge fixed and "Hide" at the bottom once the
        // layout has followed.
        EXPECT_GE(clock.elapsed(), changes ? 200 : 0);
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
    EXPECT_EQ(window().targetHeight(), 561);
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
                widget->parentWidget()->inherits("QAbstractSpinBox") ||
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

    {
        UrlCatcher catcher({QStringLiteral("mailto"), QStringLiteral("https")});
        menuAction(window(), "HelpContactTechnicalSupport")->trigger();
        menuAction(window(), "HelpQuillmereGroupWebsite")->trigger();
        EXPECT_EQ(catcher.take(),
                  (QList<QUrl>{QUrl(QString::fromLatin1(SettingsWindow::SupportAddress)),
                               QUrl(QString::fromLatin1(SettingsWindow::WebSite))}));
        EXPECT_TRUE(app().alerts().take().isEmpty());
    }
    // Nothing opens mail or web addresses (the test's platform has neither program): the user
    // is told where to write or go.
    menuAction(window(), "HelpContactTechnicalSupport")->trigger();
    menuAction(window(), "HelpQuillmereGroupWebsite")->trigger();
    EXPECT_EQ(
        app().alerts().take(),
        (QStringList{QStringLiteral("No mail program is set up. Write to support@quillmere.com."),
                     QStringLiteral("No web browser is set up. The address is ") +
                         QString::fromLatin1(SettingsWindow::WebSite)}));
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
    EXPECT_TRUE(shown->findChild<QLabel*>(QStringLiteral("LicenceLbl"))
                    ->text()
                    .contains(QStringLiteral("GPL-3.0-or-later")));
    auto* site = shown->findChild<QLabel*>(QStringLiteral("WebSiteLbl"));
    EXPECT_TRUE(site->text().contains(QStringLiteral("href=\"https://www.quillmere.com/\"")));
    EXPECT_TRUE(site->openExternalLinks());
    // Every text of it is whole at the window's size.
    shown->show();
    for (QLabel* label : shown->findChildren<QLabel*>()) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_GE(label->height(), label->sizeHint().height());
    }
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

// What the user reads on the controls whose words are the desktop's own: folders open in the
// file manager, the app sits in the window list and the tray, and what a box touches is said.
struct WordsCase {
    const char* name;
    const char* control;
    const char* text;    // a button's or label's text; a pop-up's rows joined by "|"
    const char* tooltip; // null: not checked
};

QString shownText(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    QStringList rows;
    if (auto* pop = qobject_cast<QComboBox*>(widget)) {
        for (int i = 0; i < pop->count(); ++i)
            rows << pop->itemText(i);
    }
    return rows.join(QLatin1Char('|'));
}

class SettingsWindowWords : public SettingsWindowFixture,
                            public ::testing::WithParamInterface<WordsCase> {};

TEST_P(SettingsWindowWords, readAsOnALinuxDesktop) {
    open("DisplayStyle:0\r");
    auto* control = child<QWidget>(QLatin1String(GetParam().control));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(shownText(control), QString::fromUtf8(GetParam().text));
    if (GetParam().tooltip) {
        EXPECT_EQ(control->toolTip(), QString::fromUtf8(GetParam().tooltip));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsWindowWords,
    ::testing::Values(
        WordsCase{"openWatchedFolder", "revealWatchBtn", "Open Folder",
                  "Open the watched folder in the file manager."},
        WordsCase{"openMoveToFolder", "revealMoveLocBtn", "Open Folder",
                  "Open the folder to move printed files to in the file manager."},
        WordsCase{"moveDeleteSaysWhichFiles", "movDelDroppedChk",
                  "Also Move/Delete Dropped And Opened Files",
                  "Files from the watched folder are always deleted or moved after printing, as "
                  "chosen under \"After printing\". Tick this to treat files dropped on Skelvane, "
                  "opened with it or downloaded for a web page the same way; unticked, dropped "
                  "and opened files stay where they are."},
        WordsCase{"launchAtLogin", "startupChk", "Launch Skelvane At Login",
                  "Launch Skelvane when you log in."},
        WordsCase{"displayStyles", "ShowInPop", "Window List Only|Window List & Tray|Tray Only",
                  nullptr},
        WordsCase{"howToComeBack", "showInNoteLbl",
                  "Hide leaves nothing on screen: start Skelvane again to come back.", nullptr}),
    [](const ::testing::TestParamInfo<WordsCase>& row) { return std::string(row.param.name); });

// The page's content that scrolls up and down, if any.
QScrollArea* scrollingContent(QWidget* page) {
    auto* area = page->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    return area && area->widget() ? area : nullptr;
}

// The widgets of the window that do not show at their size hint, or reach out of the window or
// of their tab's pane: none, once the window has its tab's height. A page whose content scrolls
// shows it at its full width, and each widget of it whole within the content.
QStringList cutWidgets(SettingsWindow& window, QWidget* page) {
    QStringList cut;
    QRect pageRect(page->mapTo(&window, QPoint()), page->size());
    QScrollArea* scroll = scrollingContent(page);
    if (scroll) {
        QWidget* content = scroll->widget();
        if (content->width() < content->minimumSizeHint().width() ||
            content->width() > scroll->viewport()->width())
            cut << QStringLiteral("the scrolling content's width");
        pageRect = QRect(content->mapTo(&window, QPoint()), content->size());
    }
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->window() != &window ||
            widget->parentWidget()->inherits("QComboBox") ||
            widget->parentWidget()->inherits("QAbstractSpinBox") ||
            widget->parentWidget()->inherits("QMenuBar") ||
            widget->parentWidget()->inherits("QAbstractScrollArea"))
            continue;
        // The scroll area, its viewport and its content take what they are given.
        if (scroll &&
            (widget == scroll || widget == scroll->viewport() || widget == scroll->widget() ||
             scroll->isAncestorOf(widget)) &&
            !scroll->widget()->isAncestorOf(widget))
            continue;
        const bool scrolled = scroll && scroll->widget()->isAncestorOf(widget);
        QSize hint = widget->sizeHint().boundedTo(widget->maximumSize());
        hint = hint.expandedTo(widget->minimumSize());
        if (widget->hasHeightForWidth()) {
            hint.setWidth(widget->width());
            hint.setHeight(widget->heightForWidth(widget->width()));
        }
        // A widget whose hint its layout ignores (the stack of pages, whose height for a width is
        // its tallest page's) takes what it is given.
        if (widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            hint.setWidth(widget->width());
        if (widget->sizePolicy().verticalPolicy() == QSizePolicy::Ignored)
            hint.setHeight(widget->height());
        const QRect wanted(widget->mapTo(&window, QPoint()), hint);
        const bool inPage = page->isAncestorOf(widget);
        if (widget->width() < hint.width() || widget->height() < hint.height() ||
            (!scrolled && !window.rect().contains(wanted)) ||
            (inPage && !pageRect.contains(wanted)))
            cut << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                       widget->objectName() + QLatin1Char(' ') + shownText(widget).left(30);
    }
    return cut;
}

class SettingsWindowFit : public SettingsWindowFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        m_font = QApplication::font();
        QFont font = m_font;
        font.setPointSize(GetParam());
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(m_font); }

private:
    QFont m_font;
};

// Every tab's content shows whole at the font size of the desktop: the window grows to fit it.
TEST_P(SettingsWindowFit, everyTabShowsAllOfItsContent) {
    open("DisplayStyle:0\rTranslateDPI:True\r");
    window().show();
    auto* pages = window().findChild<QStackedWidget*>();
    ASSERT_NE(pages, nullptr);
    for (const int tab : {0, 1, 2}) {
        SCOPED_TRACE(tab);
        window().chooseTab(tab);
        ASSERT_TRUE(
            spinUntil([&] { return window().contentHeight() == window().targetHeight(); }, 30000));
        QStringList cut;
        spinUntil([&] { return (cut = cutWidgets(window(), pages->widget(tab))).isEmpty(); }, 5000);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(FontPoints, SettingsWindowFit, ::testing::Values(9, 12, 16));

// The tab that has the keyboard focus wears a solid frame that stands out from its fill, on the
// chosen tab and on the others, in light and in dark appearance.
TEST_F(SettingsWindowTest, focusedTabShowsAFrameInEitherAppearance) {
    open("DisplayStyle:1\r");
    const QPalette original = QApplication::palette();
    window().show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    const QList<QToolButton*> tabs =
        child<QWidget>(QStringLiteral("settingsTabs"))->findChildren<QToolButton*>();
    auto* hide = child<QPushButton>(QStringLiteral("saveBtn"));
    for (const QColor& background : {QColor(240, 240, 240), QColor(30, 30, 30)}) {
        QPalette palette = original;
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::Highlight, QColor(200, 30, 90));
        QApplication::setPalette(palette);
        for (QToolButton* tab : {tabs[0], tabs[1]}) {
            SCOPED_TRACE(tab->text().toStdString() +
                         (background.lightness() > 128 ? " light" : " dark"));
            const QPoint edge(3, tab->height() / 2);
            tab->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(spinUntil([&] { return tab->hasFocus(); }, 5000));
            const QColor framed = tab->grab().toImage().pixelColor(edge);
            hide->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(spinUntil([&] { return !tab->hasFocus(); }, 5000));
            const QColor plain = tab->grab().toImage().pixelColor(edge);
            EXPECT_EQ(framed,
                      SettingsTabButton::focusFrameColour(tab->isChecked(), tab->palette()));
            // Far apart: at least a third of the scale on some channel.
            const int distance = std::max({std::abs(framed.red() - plain.red()),
                                           std::abs(framed.green() - plain.green()),
                                           std::abs(framed.blue() - plain.blue())});
            EXPECT_GE(distance, 85);
        }
    }
    QApplication::setPalette(original);
}

// Without a screen there is nothing to bring in front: showing the window and the about window
// says nothing about raising them.
TEST_F(SettingsWindowTest, showingWithoutAScreenDoesNotTryToRaise) {
    open("DisplayStyle:1\r");
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    window().showAndRaise();
    window().showAbout();
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(messages.filter(QStringLiteral("raise")).isEmpty())
        << messages.join(u'\n').toStdString();
}

} // namespace
