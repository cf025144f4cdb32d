// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class Alerts;
class CentralPrintingGroup;
class PrinterCatalog;
class SettingsStore;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;

// The "Connections" page of the settings window: the skvln:// link scheme on or off; the web
// service: on or off, its port, and the token web clients send, with "Copy" and "New Token"; and
// "Central Printing" (CentralPrintingGroup). Each control stores its setting at once; the
// application restarts the service when "WebService" or "WebService_Port" changes, and the
// service reads the token at every request. The page scrolls when it is taller than the window
// gives it.
class ConnectionsPane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionsPane)
public:
    // As tall as the Printer page: the window grows no taller for this one.
    static constexpr int FixedHeight = 406;

    ConnectionsPane(SettingsStore& settings, PrinterCatalog& catalog, Alerts& alerts,
                    QWidget* parent = nullptr);

    // As wide as its content; about as tall as two dozen lines of text, beyond which it scrolls.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Fills the controls from the settings; stores nothing.
    void load();

    // "New Token" and "Copy".
    void generateToken();
    void copyToken();

public Q_SLOTS:
    // How the station's connection to its broker stands, in words.
    void setCentralPrintingState(const QString& text);

private:
    void buildWebService(QGridLayout* grid, int& row);
    // The web-service controls as the settings hold them (also after a change made elsewhere,
    // such as a hand edit of the file).
    void showWebService();
    void onPortEdited();
    void updateEnabled();

    SettingsStore& m_settings;
    Alerts& m_alerts;
    QScrollArea* m_scroll;
    QWidget* m_content;
    CentralPrintingGroup* m_central = nullptr;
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
