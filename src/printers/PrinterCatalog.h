// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterListing.h"
#include "printers/PrinterTable.h"
#include "printers/SizeListing.h"

#include <QObject>
#include <QString>

#include <optional>

class ShellRunner;

// The printers CUPS offers, from "lpstat -v" and two lpoptions calls per queue, with the label
// sizes of their PPDs. A reload builds a new table and swaps it in whole.
class PrinterCatalog final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterCatalog)
public:
    explicit PrinterCatalog(ShellRunner& shell, QObject* parent = nullptr);

    void reload();

    const PrinterTable& table() const { return m_table; }
    // By description, without regard to letter case; null when unknown.
    PrinterRef printer(const QString& description) const { return m_table.value(description); }
    bool contains(const QString& description) const { return m_table.contains(description); }

    // The sizes of a printer of the table; absent when the printer is unknown, has no PPD or its
    // PPD cannot be read.
    std::optional<QList<PaperSizeRef>> paperSizes(const QString& description) const;
    // The size of that printer whose keyword is `keyword` (letter case aside); null when none.
    PaperSizeRef sizeByKeyword(const QString& description, const QString& keyword) const;

    // The rows of a printer pop-up over the label printers of the table, `wanted` preselected.
    PrinterListing labelPrinters(const QString& wanted) const;
    // The rows of a size pop-up for `printer`, the size with keyword `wanted` preselected.
    SizeListing sizeRows(const QString& printer, const std::optional<QString>& wanted) const;

Q_SIGNALS:
    void reloaded();

private:
    ShellRunner& m_shell;
    PrinterTable m_table;
};
