// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsMap.h"

#include "platform/TextRules.h"

qsizetype SettingsMap::indexOf(const QString& key) const {
    // Keys are looked up by their folded form, so "ToDPI" and "todpi" find the same entry.
    return m_index.value(TextRules::foldCase(key), -1);
}

QVariant SettingsMap::value(const QString& key) const {
    const qsizetype i = indexOf(key);
    return i < 0 ? QVariant() : m_entries[i].second;
}

void SettingsMap::set(const QString& key, const QVariant& value) {
    const qsizetype i = indexOf(key);
    if (i < 0) {
        // A new key's position is the list size before the append, keeping index and list in step.
        m_index.insert(TextRules::foldCase(key), m_entries.size());
        m_entries.append({key, value});
    } else
        m_entries[i].second = value;
}

void SettingsMap::remove(const QString& key) {
    const qsizetype i = indexOf(key);
    if (i < 0)
        return;
    // removeAt() shifts every later entry down one place, so the whole index is rebuilt rather
    // than one key dropped.
    m_entries.removeAt(i);
    m_index.clear();
    for (qsizetype j = 0; j < m_entries.size(); ++j)
        m_index.insert(TextRules::foldCase(m_entries[j].first), j);
}
