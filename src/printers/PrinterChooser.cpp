// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterChooser.h"

#include "platform/Alerts.h"
#include "printers/BatchSelection.h"
#include "printers/PrinterCatalog.h"
#include "printers/PrinterChoiceModel.h"
#include "settings/SettingsStore.h"

#include <QMetaMethod>
#include <QPointer>

PrinterChooser::PrinterChooser(PrinterCatalog& catalog, const SettingsStore& settings,
                               Alerts& alerts, QObject* parent)
    : QObject(parent), m_catalog(catalog), m_settings(settings), m_alerts(alerts) {}

void PrinterChooser::choose(BatchSelection& selection, const std::optional<PrintTarget>& handedIn,
                            const QString& title, QObject* context, Chosen done) {
    selection.open();
    if (handedIn && handedIn->printer) {
        selection.setCurrent(*handedIn);
        done({handedIn});
        return;
    }
    if (m_settings.askPrinter() && m_canAsk) {
        if (!selection.useForAll() || !selection.hasPrinted()) {
            ask(selection, title, context, std::move(done));
            return;
        }
    } else {
        const QString name = m_settings.selectedPrinter();
        if (name.isEmpty() || !m_catalog.contains(name)) {
            m_alerts.show(QStringLiteral("Printer Not Connected"));
            selection.setPrinter(nullptr);
            Q_EMIT printerMissing();
            done({});
            return;
        }
        selection.setPrinter(m_catalog.printer(name));
    }
    done(chosen(selection));
}

// The dialog is shown and left to the event loop; the answer arrives as the model's accepted()
// or cancelled(), whichever comes first.
void PrinterChooser::ask(BatchSelection& selection, const QString& title, QObject* context,
                         Chosen done) {
    Q_EMIT askingStarted();
    auto* model = new PrinterChoiceModel(m_catalog, m_settings, selection, m_alerts, this);
    model->setTitle(title);
    const QPointer<QObject> owner(context);
    const auto answer = [this, model, &selection, owner, owned = context != nullptr,
                         done = std::move(done)](bool cancelled) {
        disconnect(model, nullptr, this, nullptr);
        model->deleteLater();
        Q_EMIT askingFinished();
        if (!owned || owner)
            done(cancelled ? Choice{std::nullopt, true} : chosen(selection));
    };
    connect(model, &PrinterChoiceModel::accepted, this, [answer] { answer(false); });
    connect(model, &PrinterChoiceModel::cancelled, this, [answer] { answer(true); });
    model->open();
    if (isSignalConnected(QMetaMethod::fromSignal(&PrinterChooser::choiceRequested))) {
        Q_EMIT choiceRequested(*model);
    } else {
        disconnect(model, nullptr, this, nullptr);
        answer(false);
    }
}

PrinterChooser::Choice PrinterChooser::chosen(const BatchSelection& selection) {
    if (!selection.printer())
        return {};
    return {selection.current()};
}
