// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Printers {

// The 16-character text that every PPD of the Quillmere label driver carries as an option
// keyword, so that it shows in `lpoptions -p QUEUE -l`.
inline constexpr char16_t DriverMarker[] = u"QuillmereLabelV1";

// Rebuilds AvailablePrinters from "lpstat -v" and two lpoptions calls per queue.
void LoadPrinters();

// The pieces of discovery, each over one command's output.
namespace Discovery {
// Queue name of one "lpstat -v" line (empty for lines to skip).
QString queueName(const QString& lpstatLine);
// The printer-info description of "lpoptions -p QUEUE" output.
QString description(const QString& lpoptionsOutput);
// The marked default of the Resolution option in "lpoptions -p QUEUE -l" output.
QString resolution(const QString& optionListing);
// Whether the listing names the driver marker; a " - Labeller" description never counts.
bool isQuillmereDriver(const QString& optionListing, const QString& description);
// "Shipping Desk - 4" gives "ShippingDesk4.PPD".
QString ppdFileName(const QString& description);
// The PPD for a file name: first in the driver folders (in order), then in the CUPS ppd folder;
// nothing at all when no driver folder exists. Names match without regard to letter case.
std::optional<QString> findPPD(const QString& fileName, const QStringList& driverFolders,
                               const QString& cupsPPDFolder);
// The driver folders that exist: "Quillmere/PPDS" under the user's data folder, then the
// system's data folders.
QStringList driverFolders();
// The CUPS server's ppd folder ($CUPS_SERVERROOT/ppd, else /etc/cups/ppd).
QString cupsPPDFolder();
} // namespace Discovery

} // namespace Printers
