// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterDiscovery.h"

#include "platform/ShellQuote.h"
#include "platform/ShellRunner.h"
#include "platform/TextRules.h"
#include "printers/PrinterTable.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace Printers {
namespace Discovery {

QString queueName(const QString& lpstatLine) {
    if (lpstatLine.trimmed().isEmpty())
        return {};
    const QString head = TextRules::before(lpstatLine, QStringLiteral(":")).trimmed();
    return head.split(QLatin1Char(' ')).constLast().trimmed();
}

QString description(const QString& lpoptionsOutput) {
    const QString marker = QStringLiteral("printer-info=");
    const QString value = TextRules::before(TextRules::after(lpoptionsOutput, marker), marker);
    if (value.startsWith(QLatin1Char('\'')))
        return TextRules::field(value, QStringLiteral("'"), 2);
    return TextRules::before(value, QStringLiteral(" "));
}

QString resolution(const QString& optionListing) {
    QString listing = optionListing;
    listing.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QString marker = QStringLiteral("Resolution/");
    if (!listing.contains(marker))
        return {};
    const QString line = TextRules::before(TextRules::after(listing, marker), QStringLiteral("\r"));
    if (!line.contains(QLatin1Char('*')))
        return {};
    return TextRules::before(TextRules::after(line, QStringLiteral("*")), QStringLiteral(" "));
}

bool isQuillmereDriver(const QString& optionListing, const QString& description) {
    if (description.endsWith(QLatin1String(" - Labeller"), Qt::CaseInsensitive))
        return false;
    return optionListing.contains(QString::fromUtf16(DriverMarker), Qt::CaseInsensitive);
}

QString ppdFileName(const QString& description) {
    QString name = QString(description + QStringLiteral(".PPD")).trimmed();
    name.remove(QLatin1Char(' '));
    name.remove(QLatin1Char('-'));
    name.remove(QLatin1Char(':'));
    return name;
}

namespace {
std::optional<QString> findInFolder(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    const QString exact = dir.filePath(fileName);
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Readable);
    for (const QString& entry : entries) {
        if (TextRules::equalsNoCase(entry, fileName))
            return dir.filePath(entry);
    }
    return std::nullopt;
}
} // namespace

std::optional<QString> findPPD(const QString& fileName, const QStringList& driverFolders,
                               const QString& cupsPPDFolder) {
    // A name that could step out of the folder (it comes from a queue description) finds nothing.
    if (fileName.contains(QLatin1Char('/')) || fileName == QLatin1String(".PPD"))
        return std::nullopt;
    bool anyDriverFolder = false;
    for (const QString& folder : driverFolders) {
        if (!QFileInfo(folder).isDir())
            continue;
        anyDriverFolder = true;
        if (auto found = findInFolder(folder, fileName))
            return found;
    }
    if (!anyDriverFolder || !QFileInfo(cupsPPDFolder).isDir())
        return std::nullopt;
    return findInFolder(cupsPPDFolder, fileName);
}

QStringList driverFolders() {
    QStringList folders;
    const QStringList dataFolders =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& data : dataFolders)
        folders.append(QDir(data).filePath(QStringLiteral("Quillmere/PPDS")));
    return folders;
}

QString cupsPPDFolder() {
    const QString serverRoot = qEnvironmentVariable("CUPS_SERVERROOT");
    return QDir(serverRoot.isEmpty() ? QStringLiteral("/etc/cups") : serverRoot)
        .filePath(QStringLiteral("ppd"));
}

} // namespace Discovery

void LoadPrinters() {
    PrinterTable table;
    const QStringList driverDirs = Discovery::driverFolders();
    const QString cupsDir = Discovery::cupsPPDFolder();
    const QStringList lines = TextRules::lines(MainModule::doShell(QStringLiteral("lpstat -v")));
    for (const QString& line : lines) {
        const QString queue = Discovery::queueName(line);
        if (queue.isEmpty())
            continue;
        const QString quoted = Shell::quote(queue);
        auto printer = std::make_shared<QuillmerePrinter>();
        printer->InternalName = queue;
        printer->ExternalName =
            Discovery::description(MainModule::doShell(QStringLiteral("lpoptions -p ") + quoted));
        const QString listing =
            MainModule::doShell(QStringLiteral("lpoptions -p ") + quoted + QStringLiteral(" -l"));
        printer->Resolution = Discovery::resolution(listing);
        printer->QuillmereDriver = Discovery::isQuillmereDriver(listing, printer->ExternalName);
        printer->PPDFile =
            Discovery::findPPD(Discovery::ppdFileName(printer->ExternalName), driverDirs, cupsDir);
        table.insert(std::move(printer));
    }
    AvailablePrinters() = std::move(table);
}

} // namespace Printers
