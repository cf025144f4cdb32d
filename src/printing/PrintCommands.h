// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileItem.h"

#include <QByteArray>

// The print command of each printer language. Each submits one file to the batch's printer
// (Printing::state().selectedPrinter) with lpr; with no printer selected nothing is submitted.
namespace ZPLModule {
// Translates resolution and forces the label size when the settings ask for it; a changed text is
// written to spool.zpl in the support folder and submitted in place of the file. A missing file or
// a spool file that cannot be written is reported and nothing is printed.
void Print(const FileItem& file);
} // namespace ZPLModule

namespace EPLModule {
void Print(const FileItem& file);
} // namespace EPLModule

namespace Printing {
void PrintDPL(const FileItem& file);
void PrintTSPL(const FileItem& file);
void PrintCPL(const FileItem& file);
// Honours IgnorePDFs; otherwise fitted to the batch's label size (the printer's default media when
// no size is selected).
void PrintPDF(const FileItem& file);
} // namespace Printing
