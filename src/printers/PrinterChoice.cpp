// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterChoice.h"

#include "app/App.h"
#include "app/WindowSeam.h"
#include "platform/Alerts.h"
#include "platform/TextRules.h"
#include "printers/PrinterDiscovery.h"
#include "printers/PrinterTable.h"
#include "printing/BatchState.h"

#include <QTimer>

namespace Printers {
namespace {
SelectPrinterSeam* g_seam = nullptr;

Prefs currentPrefs() {
    App* app = App::instance();
    return app ? app->prefs() : Prefs();
}
} // namespace

std::optional<PrinterListing> ListPrinters() {
    LoadPrinters();
    const PrinterTable& table = AvailablePrinters();
    if (table.isEmpty()) {
        Alerts::show(QString());
        return std::nullopt;
    }
    const QString wanted = currentPrefs().text(QStringLiteral("SelectedPrinter"));
    PrinterListing listing;
    for (const PrinterRef& printer : table.printers()) {
        if (!printer->QuillmereDriver)
            continue;
        listing.printers.append(printer);
        if (TextRules::equalsNoCase(printer->ExternalName, wanted))
            listing.selectedRow = int(listing.printers.size());
    }
    return listing;
}

void SelectPrinterModel::open() {
    const auto listing = ListPrinters();
    m_hasPrinters = listing.has_value();
    if (m_hasPrinters) {
        m_printers = *listing;
        printerRowSelected(m_printers.selectedRow);
    }
}

void SelectPrinterModel::printerRowSelected(int row) {
    Printing::BatchState& batch = Printing::state();
    const bool isPrinter = row >= 1 && row <= m_printers.printers.size();
    m_printers.selectedRow = isPrinter ? row : 0;
    batch.selectedPrinter = isPrinter ? m_printers.printers[row - 1] : nullptr;
    // The size rules of the settings pane, applied to the printer chosen here.
    Prefs prefs = currentPrefs();
    prefs.set(QStringLiteral("SelectedPrinter"),
              batch.selectedPrinter ? batch.selectedPrinter->ExternalName : QString());
    m_sizes = ListPrinterSizes(prefs);
    if (m_sizes.selectedSize)
        batch.selectedSize = m_sizes.selectedSize;
}

void SelectPrinterModel::sizeRowSelected(int row) {
    const bool isSize = row >= 1 && row <= m_sizes.sizes.size();
    m_sizes.selectedRow = m_sizes.hasRows ? (isSize ? row : 0) : -1;
    Printing::state().selectedSize = isSize ? m_sizes.sizes[row - 1] : nullptr;
}

void SelectPrinterModel::print(bool useForAll) {
    Printing::state().useForBatch = useForAll;
}

void setSelectPrinterSeam(SelectPrinterSeam* seam) {
    g_seam = seam;
}

void SelectPrinter() {
    SelectPrinterModel model;
    if (g_seam) {
        g_seam->selectPrinter(model);
        return;
    }
    model.open();
    model.print(false);
}

void GetPrinter(PrinterRef printer) {
    Printing::BatchState& batch = Printing::state();
    if (!batch.batchOpen) {
        batch.prevPrinter = batch.selectedPrinter;
        batch.prevSize = batch.selectedSize;
        batch.batchOpen = true;
    }
    if (printer) {
        batch.selectedPrinter = std::move(printer);
        return;
    }
    const Prefs prefs = currentPrefs();
    if (prefs.boolean(QStringLiteral("askPrinter"))) {
        if (batch.useForBatch && batch.printedCount != 0)
            return;
        // The batch must not end while the user is choosing.
        const QPointer<QTimer> watcher = batch.watcher;
        const bool wasActive = watcher && watcher->isActive();
        if (watcher)
            watcher->stop();
        SelectPrinter();
        if (watcher && wasActive)
            watcher->start();
        return;
    }
    const QString name = prefs.text(QStringLiteral("SelectedPrinter"));
    if (name.isEmpty() || !AvailablePrinters().contains(name)) {
        Alerts::show(QStringLiteral("Printer Not Connected"));
        if (App* app = App::instance())
            app->Watcher_Stop();
        Windows::showSettingsWindow();
        batch.selectedPrinter = nullptr;
        return;
    }
    batch.selectedPrinter = AvailablePrinters().value(name);
}

} // namespace Printers
