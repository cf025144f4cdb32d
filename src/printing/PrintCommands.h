// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileItem.h"

#include <QByteArray>

// The print command of each printer language. Each submits one file to the batch's printer
// (Printing::state().selectedPrinter) with lpr; with no printer selected nothing is submitted.
// Each returns whether the file was handed to CUPS, so that a file that was not is neither
// counted as printed nor moved or deleted.
namespace ZPLModule {
// Translates resolution and forces the label size when the settings ask for it; a changed text is
// written to spool.zpl in the support folder and submitted in place of the file. A missing file or
// a spool file that cannot be written is reported and nothing is printed.
bool Print(const FileItem& file);
} // namespace ZPLModule

namespace EPLModule {
bool Print(const FileItem& file);
} // namespace EPLModule

namespace Printing {
bool PrintDPL(const FileItem& file);
bool PrintTSPL(const FileItem& file);
bool PrintCPL(const FileItem& file);
// Honours IgnorePDFs; otherwise fitted to the batch's label size (the printer's default media when
// no size is selected).
bool PrintPDF(const FileItem& file);
} // namespace Printing
