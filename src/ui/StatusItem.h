// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

// The status item of display styles 1 and 2: a tray icon whose menu reads "Skelvane v…",
// "Preferences" (Ctrl+,) and "Quit". The icon is a template shape, white on a dark panel and
// black on a light one, following the palette.
class StatusItem final : public QSystemTrayIcon {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusItem)
public:
    // `version`: the text after "Skelvane v" in the first entry.
    explicit StatusItem(const QString& version, QObject* parent = nullptr);

    QMenu* menu() { return &m_menu; }
    // The icon for a panel of that darkness.
    static QIcon templateIcon(bool darkPanel);

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateIcon();

    QMenu m_menu;
};
