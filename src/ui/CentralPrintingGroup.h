// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/StationRoles.h"

#include <QList>
#include <QObject>
#include <QPointer>

class Alerts;
class PrinterCatalog;
class SettingsStore;
class StationRolesTable;
class QFileDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The "Central Printing" group of the Connections page: the broker, the station's name, its
// user, password and CA file, its printer roles, and how the connection stands. Its rows go into
// the page's grid, so that its labels line up with the page's others. A field is stored once the
// user is done with it (Enter, or focus elsewhere); what the settings refuse is said through the
// alerts and the field shows the stored value again.
class CentralPrintingGroup final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CentralPrintingGroup)
public:
    CentralPrintingGroup(SettingsStore& settings, PrinterCatalog& catalog, Alerts& alerts,
                         QWidget* pane, QGridLayout* grid, int& row);

    // Fills the fields from the settings; stores nothing.
    void load();
    void setState(const QString& text);
    // "Choose…": a file dialog for the CA file, open beside the window.
    void chooseCaFile();

private:
    struct Field {
        QString key;
        QLineEdit* edit;
    };

    QLineEdit* addField(const QString& key, const QString& label, const QString& objectName,
                        const QString& accessibleName, QGridLayout* grid, int& row);
    void storeField(const Field& field);
    void showField(const Field& field);
    void storeRoles(const QList<StationRole>& roles);
    void showRoles();
    // Stores `text` for `key` when the settings take it; false (and said why) when not.
    bool store(const QString& key, const QString& text);

    SettingsStore& m_settings;
    Alerts& m_alerts;
    QWidget* m_pane;
    QList<Field> m_fields;
    QLineEdit* m_caFileFld = nullptr;
    QPushButton* m_caFileBtn = nullptr;
    StationRolesTable* m_roles = nullptr;
    QLabel* m_stateLbl = nullptr;
    QPointer<QFileDialog> m_caDialog;
};
