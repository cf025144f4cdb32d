// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

// The status item of display styles 1 and 2: a tray icon with the "Preferences" and "Quit" menu.
// Where the desktop has no tray, nothing is shown.
class StatusItem final : public QSystemTrayIcon {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusItem)
public:
    explicit StatusItem(QObject* parent = nullptr);

    // The application's icon, drawn so that it needs no image plug-in.
    static QIcon appIcon();

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();

private:
    QMenu m_menu;
};
