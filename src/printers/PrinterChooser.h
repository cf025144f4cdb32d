// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrintTarget.h"

#include <QObject>

#include <functional>
#include <optional>

class Alerts;
class BatchSelection;
class PrinterCatalog;
class PrinterChoiceModel;
class SettingsStore;

// Chooses where a dispatch prints: the printer handed in, the user's choice in the dialog when
// "askPrinter" is on and someone can answer, else the "SelectedPrinter" setting. The choice
// becomes the batch's selection and is handed on as a value.
class PrinterChooser final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterChooser)
public:
    // No target when no printer is chosen: the user has been told, or cancelled the dialog.
    struct Choice {
        std::optional<PrintTarget> target;
        bool cancelled = false;
    };
    using Chosen = std::function<void(const Choice&)>;

    PrinterChooser(PrinterCatalog& catalog, const SettingsStore& settings, Alerts& alerts,
                   QObject* parent = nullptr);

    // Without a display, or as a service, nobody sees the dialog: "askPrinter" is then passed
    // over and the settings' printer used, as the web service does. On unless told otherwise.
    void setCanAsk(bool canAsk) { m_canAsk = canAsk; }
    bool canAsk() const { return m_canAsk; }

    // `done` is called once the choice is made: before choose() returns when nobody is asked
    // (or the receiver of choiceRequested answers at once), otherwise from the event loop when
    // the user answers; never once `context` is gone. One choice at a time: the caller waits for
    // the answer before asking again. `title` tells the user what asks and for which file.
    void choose(BatchSelection& selection, const std::optional<PrintTarget>& handedIn,
                const QString& title, QObject* context, Chosen done);

Q_SIGNALS:
    // Ask the user: the receiver shows `model` (already opened) and returns at once; the
    // choice is made when the model is accepted or cancelled. With no receiver the preselection
    // stands.
    void choiceRequested(PrinterChoiceModel& model);
    // Around a choice by the user, so that a batch does not end meanwhile.
    void askingStarted();
    void askingFinished();
    // The printer of the settings is not there ("Printer Not Connected" has been shown).
    void printerMissing();

private:
    void ask(BatchSelection& selection, const QString& title, QObject* context, Chosen done);
    static Choice chosen(const BatchSelection& selection);

    PrinterCatalog& m_catalog;
    const SettingsStore& m_settings;
    Alerts& m_alerts;
    bool m_canAsk = true;
};
