// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterListing.h"
#include "printers/SizeListing.h"

class Alerts;
class BatchSelection;
class PrinterCatalog;
class SettingsStore;

// The logic of the "Select a printer" dialog: the widget shows its rows and reports the user's
// actions here; each choice goes straight into the batch's selection.
class PrinterChoiceModel {
public:
    PrinterChoiceModel(PrinterCatalog& catalog, const SettingsStore& settings,
                       BatchSelection& selection, Alerts& alerts);

    // Reloads the printers, fills the printer rows and selects the settings' printer, which also
    // fills the sizes. With no printers at all the user sees an empty alert and the pop-ups stay
    // empty.
    void open();

    const PrinterListing& printers() const { return m_printers; }
    const SizeListing& sizes() const { return m_sizes; }
    // Whether open() found printers.
    bool hasPrinters() const { return m_hasPrinters; }

    // A row of the printer pop-up became selected (0 "Please Select").
    void selectPrinterRow(int row);
    // A row of the size pop-up became selected (0 "Please Select").
    void selectSizeRow(int row);
    // "Print": the dialog ends with the choice made.
    void accept(bool useForAll);

private:
    PrinterCatalog& m_catalog;
    const SettingsStore& m_settings;
    BatchSelection& m_selection;
    Alerts& m_alerts;
    PrinterListing m_printers;
    SizeListing m_sizes;
    bool m_hasPrinters = false;
};
