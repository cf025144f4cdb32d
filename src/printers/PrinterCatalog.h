// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterListing.h"
#include "printers/PrinterTable.h"
#include "printers/SizeListing.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class PrinterTableLoad;
class ShellRunner;

// The printers CUPS offers, from "lpstat -v" and two lpoptions calls per queue, with the label
// sizes of their PPDs. A reload reads CUPS without blocking the event thread, builds a new table
// aside and swaps it in whole, so readers never see half a table.
class PrinterCatalog final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterCatalog)
public:
    explicit PrinterCatalog(ShellRunner& shell, QObject* parent = nullptr);

    // Starts reading CUPS again; a reload asked for while one runs joins it. reloaded() tells
    // when the new table is in.
    void reload();
    bool isLoading() const { return m_load != nullptr; }
    // Whether a table has been read since start-up; until then the table is empty.
    bool isLoaded() const { return m_loaded; }
    // Calls `work` once the first table is in: at once when it is, otherwise from the event loop
    // (starting the load if none runs), unless `context` is gone by then.
    void whenLoaded(QObject* context, std::function<void()> work);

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
    void onLoadFinished();

    ShellRunner& m_shell;
    PrinterTable m_table;
    PrinterTableLoad* m_load = nullptr;
    bool m_loaded = false;
};
