// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterChoiceModel.h"

#include "platform/Alerts.h"
#include "printers/BatchSelection.h"
#include "printers/PrinterCatalog.h"
#include "settings/SettingsStore.h"

PrinterChoiceModel::PrinterChoiceModel(PrinterCatalog& catalog, const SettingsStore& settings,
                                       BatchSelection& selection, Alerts& alerts, QObject* parent)
    : QObject(parent), m_catalog(catalog), m_settings(settings), m_selection(selection),
      m_alerts(alerts) {}

void PrinterChoiceModel::open() {
    m_before = m_selection.current();
    m_hasPrinters = !m_catalog.table().isEmpty();
    if (!m_hasPrinters)
        m_alerts.show(QString());
    else
        list(m_settings.selectedPrinter());
    // A printer added since the last look shows up while the dialog is open.
    connect(&m_catalog, &PrinterCatalog::reloaded, this, &PrinterChoiceModel::onReloaded,
            Qt::UniqueConnection);
    m_catalog.reload();
}

void PrinterChoiceModel::list(const QString& wanted) {
    m_printers = m_catalog.labelPrinters(wanted);
    selectPrinterRow(m_printers.selectedRow);
}

void PrinterChoiceModel::onReloaded() {
    m_hasPrinters = !m_catalog.table().isEmpty();
    const PrinterRef chosen = m_selection.printer();
    list(chosen ? chosen->description() : m_settings.selectedPrinter());
    Q_EMIT printersChanged();
}

void PrinterChoiceModel::selectPrinterRow(int row) {
    const bool isPrinter = row >= 1 && row <= m_printers.printers.size();
    m_printers.selectedRow = isPrinter ? row : 0;
    const PrinterRef chosen = isPrinter ? m_printers.printers[row - 1] : nullptr;
    m_selection.setPrinter(chosen);
    // The size rules of the settings pane, applied to the printer chosen here.
    m_sizes = m_catalog.sizeRows(chosen ? chosen->description() : QString(),
                                 m_settings.hasSelectedSize()
                                     ? std::optional<QString>(m_settings.selectedSize())
                                     : std::nullopt);
    if (m_sizes.selectedSize)
        m_selection.setSize(m_sizes.selectedSize);
}

void PrinterChoiceModel::selectSizeRow(int row) {
    const bool isSize = row >= 1 && row <= m_sizes.sizes.size();
    m_sizes.selectedRow = m_sizes.hasRows ? (isSize ? row : 0) : -1;
    m_selection.setSize(isSize ? m_sizes.sizes[row - 1] : nullptr);
}

void PrinterChoiceModel::accept(bool useForAll) {
    m_selection.setUseForAll(useForAll);
    Q_EMIT accepted();
}

void PrinterChoiceModel::cancel() {
    m_selection.setCurrent(m_before);
    Q_EMIT cancelled();
}
