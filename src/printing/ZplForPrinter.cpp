// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/ZplForPrinter.h"

#include "printing/ZplExactScale.h"
#include "printing/ZplScale.h"
#include "printing/ZplSetSize.h"
#include "settings/SettingsStore.h"

namespace Zpl {

// Translation runs before size forcing, so setSize() receives the label already converted by the
// chosen scaler. With neither setting on, the input comes back as it was.
QByteArray forPrinter(const QByteArray& zpl, const SettingsStore& settings,
                      const PrintTarget& target) {
    QByteArray text = zpl;
    if (settings.translateDpi()) {
        text = settings.translateExact() ? scaleExact(text, settings.fromDpi(), settings.toDpi())
                                         : scale(text, settings.fromDpi(), settings.toDpi());
    }
    // Both a chosen size and a printer are needed: the dots come from the printer's resolution and
    // the inches from the size. Without either one, only the translated text is returned.
    if (settings.forceSize() && target.size && target.printer) {
        text = setSize(text, target.printer->dotsPerInch(), target.size->widthInches(),
                       target.size->heightInches());
    }
    return text;
}

// The result depends on the settings alone, not on any target.
bool changesForPrinter(const SettingsStore& settings) {
    return settings.translateDpi() || settings.forceSize();
}

} // namespace Zpl
