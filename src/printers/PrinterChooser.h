// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrintTarget.h"

#include <QObject>

#include <optional>

class Alerts;
class BatchSelection;
class PrinterCatalog;
class PrinterChoiceModel;
class SettingsStore;

// Chooses where a dispatch prints: the printer handed in, the user's choice in the dialog when
// "askPrinter" is on, else the "SelectedPrinter" setting. The choice becomes the batch's
// selection and is returned as a value.
class PrinterChooser final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterChooser)
public:
    PrinterChooser(PrinterCatalog& catalog, const SettingsStore& settings, Alerts& alerts,
                   QObject* parent = nullptr);

    // Nothing when no printer is chosen: the user has been told, or chose none.
    std::optional<PrintTarget> choose(BatchSelection& selection,
                                      const std::optional<PrintTarget>& handedIn);

Q_SIGNALS:
    // Ask the user now, modally: the receiver shows `model` (already opened) and returns when
    // the user has chosen. With no receiver the dialog's preselection stands.
    void choiceRequested(PrinterChoiceModel& model);
    // Around a choice by the user, so that a batch does not end meanwhile.
    void askingStarted();
    void askingFinished();
    // The printer of the settings is not there ("Printer Not Connected" has been shown).
    void printerMissing();

private:
    PrinterCatalog& m_catalog;
    const SettingsStore& m_settings;
    Alerts& m_alerts;
};
