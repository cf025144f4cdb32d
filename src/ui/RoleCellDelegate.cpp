// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RoleCellDelegate.h"

#include "printers/PrinterCatalog.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Walks the catalog's printer table and returns the first printer whose CUPS queue name equals
// `queue` exactly, or null when none does, for example when a role names a queue the catalog no
// longer lists.
PrinterRef printerOfQueue(const PrinterCatalog& catalog, const QString& queue) {
    for (const PrinterRef& printer : catalog.table().printers()) {
        if (printer->queueName() == queue)
            return printer;
    }
    return nullptr;
}

// The parent widget takes ownership of the box, as with any Qt child, so the view deletes it
// together with the editor.
QComboBox* comboBox(const QString& accessibleName, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setAccessibleName(accessibleName);
    return box;
}

} // namespace

RoleCellDelegate::RoleCellDelegate(PrinterCatalog& catalog, QObject* parent)
    : QStyledItemDelegate(parent), m_catalog(catalog) {}

QString RoleCellDelegate::defaultSizeText() {
    return QStringLiteral("Default");
}

// An unknown queue is shown as its stored name, so a role whose printer is gone still reads as
// something rather than an empty cell.
QString RoleCellDelegate::printerText(const QString& queue) const {
    const PrinterRef printer = printerOfQueue(m_catalog, queue);
    return printer ? printer->description() : queue;
}

// Only the shown text changes; the model keeps the queue and size name. An empty size reads
// "Default", a non-empty one as stored, and the role column as the base class draws it.
void RoleCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString stored = index.data(Qt::EditRole).toString();
    if (index.column() == PrinterColumn)
        option->text = printerText(stored);
    else if (index.column() == SizeColumn && stored.isEmpty())
        option->text = defaultSizeText();
}

QWidget* RoleCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    // The role column is edited as free text of at most 64 characters; the printer and size
    // columns get a pop-up.
    if (index.column() == RoleColumn) {
        auto* editor = new QLineEdit(parent);
        editor->setAccessibleName(QStringLiteral("Role"));
        editor->setMaxLength(64);
        return editor;
    }
    QComboBox* box = comboBox(index.column() == PrinterColumn ? QStringLiteral("Role's Printer")
                                                              : QStringLiteral("Role's Size"),
                              parent);
    // A choice is taken at once, as in the other pop-ups of the settings window.
    connect(box, &QComboBox::activated, this, [this, box] {
        // commitData is a signal of the delegate, while createEditor is const, so the lambda casts
        // to emit it.
        auto* self = const_cast<RoleCellDelegate*>(this);
        Q_EMIT self->commitData(box);
    });
    return box;
}

void RoleCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString stored = index.data(Qt::EditRole).toString();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(stored);
        return;
    }
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box)
        return;
    // The pop-up is rebuilt on every call, so its rows follow what the catalog holds at that
    // moment.
    box->clear();
    if (index.column() == PrinterColumn) {
        for (const PrinterRef& printer : m_catalog.labelPrinters({}).printers)
            box->addItem(printer->description(), printer->queueName());
        // A queue the catalog does not offer (now) stays as it is stored.
        if (box->findData(stored) < 0)
            box->addItem(stored, stored);
    } else {
        // The "Default" row carries an empty string, so picking it stores an empty size, which
        // initStyleOption then shows as "Default".
        box->addItem(defaultSizeText(), QString());
        // Sizes come from the printer named in the same row, found by queue and then asked for by
        // description; an unknown printer or no size list leaves only "Default" and the stored
        // name.
        const QString queue = index.siblingAtColumn(PrinterColumn).data(Qt::EditRole).toString();
        if (const PrinterRef printer = printerOfQueue(m_catalog, queue)) {
            for (const PaperSizeRef& size :
                 m_catalog.paperSizes(printer->description()).value_or(QList<PaperSizeRef>()))
                box->addItem(size->name(), size->name());
        }
        if (box->findData(stored) < 0)
            box->addItem(stored, stored);
    }
    // Both branches append the stored value when it is missing, so findData always finds a row
    // here, even for an empty stored printer.
    box->setCurrentIndex(box->findData(stored));
}

void RoleCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    QString value;
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        value = line->text().trimmed();
    else if (auto* box = qobject_cast<QComboBox*>(editor))
        value = box->currentData().toString();
    else
        return;
    // setData is called only on a real change, so opening and leaving an editor untouched, or
    // typing " Pack " over "Pack" after trimming, writes nothing.
    if (value != index.data(Qt::EditRole).toString())
        model->setData(index, value, Qt::EditRole);
}
