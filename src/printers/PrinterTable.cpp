// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterTable.h"

#include "platform/TextRules.h"

bool PrinterTable::contains(const QString& description) const {
    return m_index.contains(TextRules::foldCase(description));
}

PrinterRef PrinterTable::value(const QString& description) const {
    const qsizetype i = m_index.value(TextRules::foldCase(description), -1);
    return i < 0 ? nullptr : m_printers[i];
}

void PrinterTable::insert(PrinterRef printer) {
    const QString key = TextRules::foldCase(printer->description());
    const qsizetype old = m_index.value(key, -1);
    if (old >= 0) {
        m_printers.removeAt(old);
        m_index.clear();
        for (qsizetype i = 0; i < m_printers.size(); ++i)
            m_index.insert(TextRules::foldCase(m_printers[i]->description()), i);
    }
    m_index.insert(key, m_printers.size());
    m_printers.append(std::move(printer));
}

QList<QString> PrinterTable::descriptions() const {
    QList<QString> names;
    names.reserve(m_printers.size());
    for (const PrinterRef& p : m_printers)
        names.append(p->description());
    return names;
}
