// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingValue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

// The settings dictionary: keys compared without regard to letter case, values text, Boolean or
// number, in the order they were first entered.
class SettingsMap {
public:
    using Entry = std::pair<QString, QVariant>;

    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    QVariant value(const QString& key) const;
    // Replaces the value of an existing key (keeping the key's first spelling) or appends it.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    bool boolean(const QString& key) const { return SettingValue::toBool(value(key)); }
    qint64 integer(const QString& key) const { return SettingValue::toInt(value(key)); }
    QString text(const QString& key) const { return SettingValue::toText(value(key)); }

    const QList<Entry>& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }

private:
    qsizetype indexOf(const QString& key) const;

    QList<Entry> m_entries;
    // Folded key to position in m_entries, so large files load in linear time.
    QHash<QString, qsizetype> m_index;
};
