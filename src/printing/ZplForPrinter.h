// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrintTarget.h"

#include <QByteArray>

class SettingsStore;

namespace Zpl {

// The bytes a ZPL label goes to `target` as: translated to the printer's resolution and forced
// to the label size when the settings ask for it, unchanged otherwise. Printing and its preview
// both take it, so that what is shown is what is printed.
QByteArray forPrinter(const QByteArray& zpl, const SettingsStore& settings,
                      const PrintTarget& target);

// Whether forPrinter() may change anything under these settings.
bool changesForPrinter(const SettingsStore& settings);

} // namespace Zpl
