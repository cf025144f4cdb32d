// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

class PrinterCatalog;

// The cells of the station's role table. The model holds a role as it is stored (name, CUPS
// queue, size name); the printer shows by the description users know it by, and is chosen from
// the catalog's label printers, its size from that printer's sizes.
class RoleCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoleCellDelegate)
public:
    enum Column { RoleColumn, PrinterColumn, SizeColumn };

    explicit RoleCellDelegate(PrinterCatalog& catalog, QObject* parent = nullptr);

    // How a size cell reads when the role takes the printer's own size.
    static QString defaultSizeText();

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    QString printerText(const QString& queue) const;

    PrinterCatalog& m_catalog;
};
