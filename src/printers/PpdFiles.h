// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PaperSize.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Finding a queue's PPD and reading its label sizes.
namespace Ppd {

// "Shipping Desk - 4" gives "ShippingDesk4.PPD".
QString fileName(const QString& description);
// The PPD for a file name: first in the driver folders (in order), then in the CUPS ppd folder;
// nothing at all when no driver folder exists. Names match without regard to letter case.
std::optional<QString> find(const QString& fileName, const QStringList& driverFolders,
                            const QString& cupsPpdFolder);
// The driver folders: "Quillmere/PPDS" under the user's data folder, then the system's.
QStringList driverFolders();
// The CUPS server's ppd folder ($CUPS_SERVERROOT/ppd, else /etc/cups/ppd).
QString cupsFolder();

// The sizes of the *PageSize group of a PPD's text, in PPD order.
QList<PaperSizeRef> parsePaperSizes(const QString& ppdText);
// The sizes of the PPD at `path`; absent when it cannot be read or is far too large to be one.
std::optional<QList<PaperSizeRef>> readPaperSizes(const QString& path);

// Whether a PPD's text drives a ZPL printer: its *cupsModelNumber is the ZPL model of CUPS's
// label filter (18). Other label languages have other numbers, or none.
bool drivesZpl(const QString& ppdText);
// The same for the PPD at `path`; false when it cannot be read.
bool fileDrivesZpl(const QString& path);

} // namespace Ppd
