// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class Alerts;
class SettingsStore;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The "Connections" page of the settings window: the skvln:// link scheme on or off. The web
// service's group (switch, token, Copy, Generate New Token) is built but kept hidden: the
// service and its token are set in the settings file.
class ConnectionsPane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionsPane)
public:
    static constexpr int FixedHeight = 58;

    ConnectionsPane(SettingsStore& settings, Alerts& alerts, QWidget* parent = nullptr);

    // Fills the controls from the settings; stores nothing.
    void load();

    // The hidden group's actions.
    void generateToken();
    void copyToken();

private:
    SettingsStore& m_settings;
    Alerts& m_alerts;
    QCheckBox* m_urlSchemeChk;
    QCheckBox* m_webServChk;
    QLineEdit* m_authFld;
    QPushButton* m_authCopyBtn;
    QPushButton* m_authGenerateBtn;
    bool m_loading = false;
};
