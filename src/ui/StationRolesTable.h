// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/StationRoles.h"

#include <QWidget>

class PrinterCatalog;
class QPushButton;
class QTableWidget;

// The station's printer roles as a table (Role, Printer, Size) with "Add" and "Remove". Edits
// are announced whole by rolesEdited; what is shown changes only through showRoles().
class StationRolesTable final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StationRolesTable)
public:
    explicit StationRolesTable(PrinterCatalog& catalog, QWidget* parent = nullptr);

    void showRoles(const QList<StationRole>& roles);
    QList<StationRole> roles() const;
    QTableWidget* table() const { return m_table; }

    // "Add": a new role on the first label printer, its name ready to be typed over.
    void addRole();
    // "Remove": the role of the current row.
    void removeRole();

Q_SIGNALS:
    void rolesEdited(const QList<StationRole>& roles);

private:
    void updateButtons();

    PrinterCatalog& m_catalog;
    QTableWidget* m_table;
    QPushButton* m_addBtn;
    QPushButton* m_removeBtn;
    bool m_showing = false;
};
