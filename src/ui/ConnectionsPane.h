// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class Alerts;
class SettingsStore;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The "Connections" page of the settings window: the skvln:// link scheme on or off, and the web
// service: on or off, its port, and the token web clients send, with "Copy" and "New Token".
// Each control stores its setting at once; the application restarts the service when "WebService"
// or "WebService_Port" changes, and the service reads the token at every request.
class ConnectionsPane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionsPane)
public:
    static constexpr int FixedHeight = 238;

    ConnectionsPane(SettingsStore& settings, Alerts& alerts, QWidget* parent = nullptr);

    // Fills the controls from the settings; stores nothing.
    void load();

    // "New Token" and "Copy".
    void generateToken();
    void copyToken();

private:
    void buildWebService(QGridLayout* grid, int& row);
    // The web-service controls as the settings hold them (also after a change made elsewhere,
    // such as a hand edit of the file).
    void showWebService();
    void onPortEdited();
    void updateEnabled();

    SettingsStore& m_settings;
    Alerts& m_alerts;
    QCheckBox* m_urlSchemeChk;
    QCheckBox* m_webServChk = nullptr;
    QSpinBox* m_portFld = nullptr;
    QLineEdit* m_authFld = nullptr;
    QPushButton* m_authCopyBtn = nullptr;
    QPushButton* m_authGenerateBtn = nullptr;
    QLabel* m_webInfoLbl = nullptr;
    bool m_loading = false;
    // The user changed the port's text since it was last stored or shown.
    bool m_portTouched = false;
};
