// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrintTarget.h"
#include "printers/PrinterListing.h"
#include "printers/SizeListing.h"

#include <QObject>

class Alerts;
class BatchSelection;
class PrinterCatalog;
class SettingsStore;

// The logic of the "Select a printer" dialog: the widget shows its rows and reports the user's
// actions here; each choice goes straight into the batch's selection.
class PrinterChoiceModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterChoiceModel)
public:
    PrinterChoiceModel(PrinterCatalog& catalog, const SettingsStore& settings,
                       BatchSelection& selection, Alerts& alerts, QObject* parent = nullptr);

    // What asks, and for which file: "Print label.zpl (from a web page)".
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    // Fills the printer rows from the printers known and selects the settings' printer, which
    // also fills the sizes, then asks CUPS again: the rows follow with printersChanged(). With no
    // printers at all the user sees an empty alert and the pop-ups stay empty.
    void open();

    const PrinterListing& printers() const { return m_printers; }
    const SizeListing& sizes() const { return m_sizes; }
    // Whether open() found printers.
    bool hasPrinters() const { return m_hasPrinters; }
    // Whether a printer is chosen: "Please Select" is no choice to print on.
    bool canAccept() const { return m_printers.selectedRow > 0; }

    // A row of the printer pop-up became selected (0 "Please Select").
    void selectPrinterRow(int row);
    // A row of the size pop-up became selected (0 "Please Select").
    void selectSizeRow(int row);
    // "Print": the dialog ends with the choice made.
    void accept(bool useForAll);
    // "Cancel": nothing is printed, and the batch's selection is as it was before the dialog.
    void cancel();

Q_SIGNALS:
    // The user has chosen: accept() was called.
    void accepted();
    // The user declined: cancel() was called.
    void cancelled();
    // The printers were read again while the dialog was open: printer and size rows are new.
    void printersChanged();

private:
    void list(const QString& wanted);
    void onReloaded();

    PrinterCatalog& m_catalog;
    const SettingsStore& m_settings;
    BatchSelection& m_selection;
    Alerts& m_alerts;
    PrinterListing m_printers;
    SizeListing m_sizes;
    PrintTarget m_before; // the batch's selection when the dialog opened
    QString m_title;
    bool m_hasPrinters = false;
};
