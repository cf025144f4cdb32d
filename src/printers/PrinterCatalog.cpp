// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterCatalog.h"

#include "platform/TextRules.h"
#include "printers/PpdFiles.h"
#include "printers/PrinterTableLoad.h"

PrinterCatalog::PrinterCatalog(ShellRunner& shell, QObject* parent)
    : QObject(parent), m_shell(shell) {}

void PrinterCatalog::reload() {
    if (m_load)
        return;
    m_load = new PrinterTableLoad(m_shell, this);
    connect(m_load, &PrinterTableLoad::finished, this, &PrinterCatalog::onLoadFinished);
    m_load->start();
}

void PrinterCatalog::onLoadFinished() {
    m_table = m_load->takeTable();
    m_load->deleteLater();
    m_load = nullptr;
    m_loaded = true;
    Q_EMIT reloaded();
}

void PrinterCatalog::whenLoaded(QObject* context, std::function<void()> work) {
    if (m_loaded) {
        work();
        return;
    }
    connect(this, &PrinterCatalog::reloaded, context, std::move(work), Qt::SingleShotConnection);
    reload();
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
