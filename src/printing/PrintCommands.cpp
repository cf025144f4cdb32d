// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/PrintCommands.h"

#include "app/App.h"
#include "platform/Alerts.h"
#include "platform/ShellQuote.h"
#include "platform/ShellRunner.h"
#include "printing/BatchState.h"
#include "printing/ZPLRewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A setting that is on; false when there are no settings at all.
bool settingOn(const char* key) {
    App* app = App::instance();
    return app && app->prefs().boolean(QString::fromLatin1(key));
}

// "lpr -P QUEUE -l PATH": the bytes go to the printer unfiltered.
bool submitRaw(const PrinterRef& printer, const FileItem& file) {
    bool submitted = false;
    MainModule::doShell(QStringLiteral("lpr -P ") + Shell::quote(printer->InternalName) +
                            QStringLiteral(" -l ") + file.shellPath(),
                        &submitted);
    return submitted;
}

bool submitRaw(const FileItem& file) {
    const PrinterRef printer = Printing::state().selectedPrinter;
    return printer && submitRaw(printer, file);
}

// Replaces spool.zpl in the support folder with `text` in one step; empty when it could not be
// written (the user has been told).
QString writeSpool(const QByteArray& text) {
    App* app = App::instance();
    QString folder = app ? app->supportLoc : QString();
    if (folder.isEmpty())
        folder = App::defaultSupportFolder();
    const QString path = QDir(folder).filePath(QStringLiteral("spool.zpl"));
    QSaveFile spool(path);
    if (!spool.open(QIODevice::WriteOnly) || spool.write(text) != text.size() || !spool.commit()) {
        Alerts::show(QStringLiteral("The label could not be printed: the spool file could not be "
                                    "written.\n\n") +
                     path + QStringLiteral("\n") + spool.errorString());
        return {};
    }
    return path;
}

} // namespace

namespace ZPLModule {

bool Print(const FileItem& file) {
    if (!file.exists()) {
        Alerts::show(QStringLiteral("File path not vaild: \n\n") +
                     QFileInfo(file.nativePath()).absoluteFilePath());
        return false;
    }
    const PrinterRef printer = Printing::state().selectedPrinter;
    if (!printer)
        return false;
    const bool translate = settingOn("TranslateDPI");
    const bool forceSize = settingOn("forceSize");
    if (!translate && !forceSize)
        return submitRaw(printer, file);
    QFile source(file.nativePath());
    if (!source.open(QIODevice::ReadOnly)) {
        Alerts::show(QStringLiteral("The label could not be read.\n\n") + file.nativePath() +
                     QStringLiteral("\n") + source.errorString());
        return false;
    }
    QByteArray text = source.readAll();
    source.close();
    if (translate)
        text = Scale(text);
    if (forceSize)
        text = SetSize(text);
    const QString spool = writeSpool(text);
    return !spool.isEmpty() && submitRaw(printer, FileItem(spool));
}

} // namespace ZPLModule

namespace EPLModule {
bool Print(const FileItem& file) {
    return submitRaw(file);
}
} // namespace EPLModule

namespace Printing {

bool PrintDPL(const FileItem& file) {
    return submitRaw(file);
}
bool PrintTSPL(const FileItem& file) {
    return submitRaw(file);
}
bool PrintCPL(const FileItem& file) {
    return submitRaw(file);
}

bool PrintPDF(const FileItem& file) {
    if (settingOn("IgnorePDFs"))
        return false;
    const BatchState& batch = state();
    if (!batch.selectedPrinter)
        return false;
    QString command = QStringLiteral("lpr -P ") +
                      Shell::quote(batch.selectedPrinter->InternalName) + QLatin1Char(' ') +
                      file.shellPath() + QStringLiteral(" -o fit-to-page");
    // Without a label size the printer's default media is used.
    if (batch.selectedSize && !batch.selectedSize->InternalName.isEmpty())
        command += QStringLiteral(" -o media=") + Shell::quote(batch.selectedSize->InternalName);
    bool submitted = false;
    MainModule::doShell(command, &submitted);
    return submitted;
}

} // namespace Printing
