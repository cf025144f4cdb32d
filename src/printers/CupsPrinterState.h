// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterCondition.h"

#include <QString>

// Reading how CUPS says a printer stands: the printer-state and printer-state-reasons that
// "ipptool -c" prints for a Get-Printer-Attributes request, as the CSV header
// "printer-state,printer-state-reasons" and one row.
namespace CupsPrinterState {

// The request ipptool is given (its $uri and $user filled in by ipptool).
extern const char Request[];

// The condition the row says: media-empty or media-needed is paper-out, media-jam an error,
// cover-open or door-open head-open, marker-supply-empty ribbon-out, paused or a stopped queue
// paused; offline or connecting-to-device leave it Unknown with the reason "offline"; any other
// reason that is an error is an error in its own words. Anything unreadable is Unknown.
PrinterCondition parse(const QString& ipptoolOutput);

} // namespace CupsPrinterState
