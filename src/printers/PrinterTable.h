// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterInfo.h"

#include <QHash>
#include <QList>
#include <QString>

// Printers by description, matched without regard to letter case, in the order discovery
// stored them.
class PrinterTable {
public:
    bool contains(const QString& description) const;
    PrinterRef value(const QString& description) const;
    // A later record with the same description replaces the earlier one and takes its place at
    // the end, so the order follows the queue that is actually kept.
    void insert(PrinterRef printer);
    qsizetype count() const { return m_printers.size(); }
    bool isEmpty() const { return m_printers.isEmpty(); }
    QList<QString> descriptions() const;
    const QList<PrinterRef>& printers() const { return m_printers; }

private:
    QList<PrinterRef> m_printers;
    QHash<QString, qsizetype> m_index;
};
