// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PaperSizes.h"
#include "printers/QuillmerePrinter.h"

#include <QList>
#include <QString>

#include <optional>

namespace Printers {

// The rows of a printer pop-up: row 0 "Please Select", then one row per label printer.
struct PrinterListing {
    QList<PrinterRef> printers; // the rows after "Please Select"
    int selectedRow = 0;        // the printer of the "SelectedPrinter" setting, else 0
};

// Rebuilds the printer table and lists its label printers. Absent (after an alert with an empty
// message) when there are no printers at all; the caller's pop-up then keeps its rows.
std::optional<PrinterListing> ListPrinters();

// The choice dialog's logic: the widget shows its rows and reports the user's actions here.
class SelectPrinterModel {
public:
    // Fills the printer rows and selects the settings' printer, which also fills the sizes.
    void open();

    const PrinterListing& printers() const { return m_printers; }
    const SizeListing& sizes() const { return m_sizes; }
    // Whether open() found printers (the pop-up is empty otherwise).
    bool hasPrinters() const { return m_hasPrinters; }

    // A row of the printer pop-up became selected (0 "Please Select").
    void printerRowSelected(int row);
    // A row of the size pop-up became selected (0 "Please Select").
    void sizeRowSelected(int row);
    // "Print": the dialog ends with the choice made.
    void print(bool useForAll);

private:
    PrinterListing m_printers;
    SizeListing m_sizes;
    bool m_hasPrinters = false;
};

// Shows the dialog modally and returns when "Print" was pressed. The widget layer installs one;
// tests install their own answers.
class SelectPrinterSeam {
public:
    virtual ~SelectPrinterSeam() = default;
    virtual void selectPrinter(SelectPrinterModel& model) = 0;
};
void setSelectPrinterSeam(SelectPrinterSeam* seam); // not owned

// Runs the choice dialog: through the installed seam, or without one (no display) by taking the
// dialog's preselection as it opens.
void SelectPrinter();

// Chooses the batch's printer: the one handed in, the dialog's when "askPrinter" is on, else the
// "SelectedPrinter" setting ("Printer Not Connected" when it is not in the table).
void GetPrinter(PrinterRef printer);

} // namespace Printers
