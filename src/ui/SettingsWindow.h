// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileItem.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AboutWindow;
class Alerts;
class AutostartEntry;
class BatchSelection;
class ConnectionsPane;
class FolderChooser;
class PrinterCatalog;
class PrinterPane;
class SettingsStore;
class WatchFolderPane;
class QButtonGroup;
class QMenuBar;
class QStackedWidget;
class QVariantAnimation;

// The settings window: a title row, a strip of three tabs ("Printer", "Watch Folder",
// "Connections") over their panes, and "Hide". Made hidden at start-up and afterwards only shown
// and hidden; its height follows the chosen tab, animated with the top edge fixed. Files dropped
// on it are printed. Its menu bar has File > Quit and the Help items.
class SettingsWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsWindow)
public:
    // The width at the usual font size; a larger font widens the window to fit.
    static constexpr int Width = 356;
    static constexpr int AnimationMs = 250;
    static constexpr auto SupportAddress = "mailto:support@quillmere.com";
    static constexpr auto WebSite = "https://www.quillmere.com/";

    struct Services {
        SettingsStore& settings;
        PrinterCatalog& catalog;
        BatchSelection& selection;
        Alerts& alerts;
        FolderChooser& folderChooser;
        AutostartEntry& autostart;
        QString version;
    };

    explicit SettingsWindow(const Services& services, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Fills every pane from the settings, once, after they have been loaded. `firstRun`: there
    // was no settings file, and the printer chosen by loading is stored.
    void loadScreen(bool firstRun);

    // Shows the window, makes the application active and orders the window in front.
    void showAndRaise();
    // Shows tab 0, 1 or 2 and animates the window to its height, as a click on the tab does.
    void chooseTab(int index);
    int currentTab() const;
    // The window's height for a tab, without the menu bar: enough for the tab's pane at the
    // current font. The window opens at the first tab's.
    int heightForTab(int index) const;
    // The height the running or last animation ends at, without the menu bar.
    int targetHeight() const { return m_targetHeight; }
    // The height of the window below its menu bar.
    int contentHeight() const;

    // Where the desktop has no tray the window is the only way in: it keeps its taskbar entry,
    // and "Hide" minimises it instead of hiding it.
    void setTrayAvailable(bool available);
    // Display style 2 ("Tray Only") has no taskbar entry while the window is shown.
    bool hasTaskbarEntry() const;
    bool isDarkAppearance() const { return m_dark; }
    QColor backgroundColour() const;

    // "Hide": confirms a watched folder (or switches watching off when none is set) and hides.
    void hideWindow();
    void showAbout();

    PrinterPane& printerPane() { return *m_printerPane; }
    WatchFolderPane& watchFolderPane() { return *m_watchPane; }
    ConnectionsPane& connectionsPane() { return *m_connectionsPane; }
    QMenuBar* menuBar() const { return m_menuBar; }
    AboutWindow* aboutWindow() const;

Q_SIGNALS:
    // Local files dropped on the window, in the drag's order.
    void filesDropped(const QList<FileItem>& files);
    // "Hide" with watching on and a folder set: watching restarts on it and what already lies
    // there is printed.
    void watchingConfirmed(const QString& folder);
    void quitRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenuBar();
    void animateTo(int height);
    void applyDisplayStyle();
    int fittingWidth() const;
    void fitToFont();
    void updateAppearance();

    SettingsStore& m_settings;
    Alerts& m_alerts;
    QString m_version;
    QMenuBar* m_menuBar;
    QButtonGroup* m_tabs;
    QStackedWidget* m_pages;
    PrinterPane* m_printerPane;
    WatchFolderPane* m_watchPane;
    ConnectionsPane* m_connectionsPane;
    QVariantAnimation* m_animation;
    QPointer<AboutWindow> m_about;
    int m_targetHeight = 0;
    bool m_trayAvailable = true;
    bool m_dark = false;
};
