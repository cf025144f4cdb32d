// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterCatalog.h"

#include "platform/ShellRunner.h"
#include "platform/TextRules.h"
#include "printers/CupsOutput.h"
#include "printers/PpdFiles.h"

#include <memory>

PrinterCatalog::PrinterCatalog(ShellRunner& shell, QObject* parent)
    : QObject(parent), m_shell(shell) {}

void PrinterCatalog::reload() {
    PrinterTable table;
    const QStringList driverFolders = Ppd::driverFolders();
    const QString cupsFolder = Ppd::cupsFolder();
    const auto lpoptions = [this](const QString& queue, bool listing) {
        QStringList words{QStringLiteral("lpoptions"), QStringLiteral("-p"), queue};
        if (listing)
            words.append(QStringLiteral("-l"));
        return m_shell.run(words).output;
    };
    const QStringList lines =
        TextRules::lines(m_shell.run({QStringLiteral("lpstat"), QStringLiteral("-v")}).output);
    for (const QString& line : lines) {
        const QString queue = Cups::queueName(line);
        if (queue.isEmpty())
            continue;
        const QString description = Cups::description(lpoptions(queue, false));
        const QString listing = lpoptions(queue, true);
        table.insert(std::make_shared<PrinterInfo>(
            queue, description, Cups::resolution(listing),
            Cups::hasDriverMarker(listing, description),
            Ppd::find(Ppd::fileName(description), driverFolders, cupsFolder)));
    }
    m_table = std::move(table);
    Q_EMIT reloaded();
}

std::optional<QList<PaperSizeRef>> PrinterCatalog::paperSizes(const QString& description) const {
    const PrinterRef found = printer(description);
    if (!found || !found->ppdPath())
        return std::nullopt;
    return Ppd::readPaperSizes(*found->ppdPath());
}

PaperSizeRef PrinterCatalog::sizeByKeyword(const QString& description,
                                           const QString& keyword) const {
    const auto sizes = paperSizes(description);
    if (!sizes)
        return nullptr;
    for (const PaperSizeRef& size : *sizes) {
        if (TextRules::equalsNoCase(size->keyword(), keyword))
            return size;
    }
    return nullptr;
}

PrinterListing PrinterCatalog::labelPrinters(const QString& wanted) const {
    PrinterListing listing;
    for (const PrinterRef& entry : m_table.printers()) {
        if (!entry->hasLabelDriver())
            continue;
        listing.printers.append(entry);
        if (TextRules::equalsNoCase(entry->description(), wanted))
            listing.selectedRow = int(listing.printers.size());
    }
    return listing;
}

SizeListing PrinterCatalog::sizeRows(const QString& printerName,
                                     const std::optional<QString>& wanted) const {
    SizeListing listing;
    if (printerName.isEmpty() || !contains(printerName))
        return listing;
    const auto sizes = paperSizes(printerName);
    if (!sizes)
        return listing;
    listing.sizes = *sizes;
    listing.hasRows = true;
    listing.enabled = true;
    listing.selectedRow = 0;
    if (wanted) {
        for (qsizetype i = 0; i < listing.sizes.size(); ++i) {
            if (TextRules::equalsNoCase(listing.sizes[i]->keyword(), *wanted))
                listing.selectedRow = int(i) + 1;
        }
    }
    if (listing.selectedRow > 0)
        listing.selectedSize = listing.sizes[listing.selectedRow - 1];
    return listing;
}
