// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterChooser.h"

#include "platform/Alerts.h"
#include "printers/BatchSelection.h"
#include "printers/PrinterCatalog.h"
#include "printers/PrinterChoiceModel.h"
#include "settings/SettingsStore.h"

PrinterChooser::PrinterChooser(PrinterCatalog& catalog, const SettingsStore& settings,
                               Alerts& alerts, QObject* parent)
    : QObject(parent), m_catalog(catalog), m_settings(settings), m_alerts(alerts) {}

std::optional<PrintTarget> PrinterChooser::choose(BatchSelection& selection,
                                                  const std::optional<PrintTarget>& handedIn) {
    selection.open();
    if (handedIn && handedIn->printer) {
        selection.setCurrent(*handedIn);
        return handedIn;
    }
    if (m_settings.askPrinter()) {
        if (!selection.useForAll() || !selection.hasPrinted()) {
            Q_EMIT askingStarted();
            PrinterChoiceModel model(m_catalog, m_settings, selection, m_alerts);
            model.open();
            Q_EMIT choiceRequested(model);
            Q_EMIT askingFinished();
        }
    } else {
        const QString name = m_settings.selectedPrinter();
        if (name.isEmpty() || !m_catalog.contains(name)) {
            m_alerts.show(QStringLiteral("Printer Not Connected"));
            selection.setPrinter(nullptr);
            Q_EMIT printerMissing();
            return std::nullopt;
        }
        selection.setPrinter(m_catalog.printer(name));
    }
    if (!selection.printer())
        return std::nullopt;
    return selection.current();
}
