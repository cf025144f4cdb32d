// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

// Reading a setting as the kind the reader needs.
namespace Convert {
// A Boolean as it is; the text "True" in any letter case; anything else is false.
bool toBool(const QVariant& value);
// A number's whole part; a text read as a decimal number (empty or unreadable: 0).
qint64 toInt(const QVariant& value);
// "True"/"False" for Booleans, decimal digits for numbers, a text as it is.
QString toText(const QVariant& value);
// Whether a value reads as a number (and is therefore saved as a whole number).
bool readsAsNumber(const QVariant& value);
} // namespace Convert

// The settings dictionary: keys compared without regard to letter case, values text, Boolean or
// number, in the order they were first entered.
class Prefs {
public:
    using Entry = std::pair<QString, QVariant>;

    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    QVariant value(const QString& key) const;
    // Replaces the value of an existing key (keeping the key's first spelling) or appends it.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    bool boolean(const QString& key) const { return Convert::toBool(value(key)); }
    qint64 integer(const QString& key) const { return Convert::toInt(value(key)); }
    QString text(const QString& key) const { return Convert::toText(value(key)); }

    const QList<Entry>& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }

private:
    qsizetype indexOf(const QString& key) const;

    QList<Entry> m_entries;
    // Folded key to position in m_entries, so large files load in linear time.
    QHash<QString, qsizetype> m_index;
};
