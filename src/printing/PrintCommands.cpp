// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/PrintCommands.h"

#include "platform/ShellQuote.h"
#include "platform/ShellRunner.h"
#include "printing/BatchState.h"

namespace {
// "lpr -P QUEUE -l PATH": the bytes go to the printer unfiltered.
void submitRaw(const FileItem& file) {
    const PrinterRef printer = Printing::state().selectedPrinter;
    if (!printer)
        return;
    MainModule::doShell(QStringLiteral("lpr -P ") + Shell::quote(printer->InternalName) +
                        QStringLiteral(" -l ") + file.shellPath());
}
} // namespace

// Resolution translation and size forcing come with the ZPL rewriting; until then ZPL goes raw.
namespace ZPLModule {
void Print(const FileItem& file) { submitRaw(file); }
} // namespace ZPLModule

namespace EPLModule {
void Print(const FileItem& file) { submitRaw(file); }
} // namespace EPLModule

namespace Printing {
void PrintDPL(const FileItem& file) { submitRaw(file); }
void PrintTSPL(const FileItem& file) { submitRaw(file); }
void PrintCPL(const FileItem& file) { submitRaw(file); }
void PrintPDF(const FileItem& file) { submitRaw(file); }
} // namespace Printing
