// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StationRolesTable.h"

#include "printers/PrinterCatalog.h"
#include "ui/RoleCellDelegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& text, const QString& accessibleName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(accessibleName);
    button->setAutoDefault(false);
    return button;
}

// A name no role has yet: "role-1", "role-2"...
QString freshName(const QList<StationRole>& roles) {
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("role-%1").arg(n);
        if (!StationRoles::find(roles, name))
            return name;
    }
}

} // namespace

StationRolesTable::StationRolesTable(PrinterCatalog& catalog, QWidget* parent)
    : QWidget(parent), m_catalog(catalog) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("BrokerRolesTbl"));
    m_table->setAccessibleName(QStringLiteral("Printer Roles"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Role"), QStringLiteral("Printer"), QStringLiteral("Size")});
    m_table->setItemDelegate(new RoleCellDelegate(catalog, m_table));
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Tab leaves the table for "Add" and "Remove"; the arrow keys move between its cells.
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(false);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(RoleCellDelegate::SizeColumn, QHeaderView::ResizeToContents);
    header->setHighlightSections(false);
    // Three roles show at a time; more scroll.
    const int rowHeight = m_table->verticalHeader()->defaultSectionSize();
    m_table->setFixedHeight(header->sizeHint().height() + 3 * rowHeight +
                            2 * m_table->frameWidth());
    // Its columns share whatever width the page has.
    m_table->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(m_table);

    m_addBtn = button(QStringLiteral("Add"), QStringLiteral("Add Role"), this);
    m_addBtn->setObjectName(QStringLiteral("BrokerRoleAddBtn"));
    m_addBtn->setToolTip(QStringLiteral("Give a printer a role name the central system can use."));
    m_removeBtn = button(QStringLiteral("Remove"), QStringLiteral("Remove Role"), this);
    m_removeBtn->setObjectName(QStringLiteral("BrokerRoleRemoveBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_addBtn);
    buttons->addWidget(m_removeBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(m_addBtn, &QPushButton::clicked, this, &StationRolesTable::addRole);
    connect(m_removeBtn, &QPushButton::clicked, this, &StationRolesTable::removeRole);
    connect(m_table, &QTableWidget::itemChanged, this, [this] {
        if (!m_showing)
            Q_EMIT rolesEdited(roles());
    });
    connect(m_table, &QTableWidget::currentCellChanged, this, &StationRolesTable::updateButtons);
    // Printer names follow the catalog, and "Add" needs a printer to offer.
    connect(&m_catalog, &PrinterCatalog::reloaded, this, [this] {
        m_table->viewport()->update();
        updateButtons();
    });
    updateButtons();
}

void StationRolesTable::showRoles(const QList<StationRole>& roles) {
    m_showing = true;
    // Rows are filled in place: a refused edit is put back while its editor still commits.
    if (m_table->rowCount() != roles.size())
        m_table->setRowCount(int(roles.size()));
    for (int row = 0; row < roles.size(); ++row) {
        const StationRole& role = roles.at(row);
        const QString cells[] = {role.name, role.queue, role.size};
        for (int column = 0; column < 3; ++column) {
            QTableWidgetItem* item = m_table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                m_table->setItem(row, column, item);
            }
            item->setData(Qt::EditRole, cells[column]);
        }
    }
    m_showing = false;
    updateButtons();
}

QList<StationRole> StationRolesTable::roles() const {
    QList<StationRole> roles;
    const auto cell = [this](int row, int column) {
        const QTableWidgetItem* item = m_table->item(row, column);
        return item ? item->data(Qt::EditRole).toString() : QString();
    };
    for (int row = 0; row < m_table->rowCount(); ++row)
        roles.append({cell(row, RoleCellDelegate::RoleColumn),
                      cell(row, RoleCellDelegate::PrinterColumn),
                      cell(row, RoleCellDelegate::SizeColumn)});
    return roles;
}

void StationRolesTable::addRole() {
    const QList<PrinterRef> printers = m_catalog.labelPrinters({}).printers;
    if (printers.isEmpty())
        return;
    QList<StationRole> edited = roles();
    edited.append({freshName(edited), printers.first()->queueName(), {}});
    Q_EMIT rolesEdited(edited);
    // Taken when the row is there now.
    if (roles() == edited) {
        const int row = m_table->rowCount() - 1;
        m_table->setCurrentCell(row, RoleCellDelegate::RoleColumn);
        m_table->setFocus(Qt::OtherFocusReason);
        m_table->editItem(m_table->item(row, RoleCellDelegate::RoleColumn));
    }
}

void StationRolesTable::removeRole() {
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_table->rowCount())
        return;
    QList<StationRole> edited = roles();
    edited.removeAt(row);
    Q_EMIT rolesEdited(edited);
}

void StationRolesTable::updateButtons() {
    m_addBtn->setEnabled(!m_catalog.labelPrinters({}).printers.isEmpty());
    m_removeBtn->setEnabled(m_table->currentRow() >= 0 && m_table->rowCount() > 0);
}
