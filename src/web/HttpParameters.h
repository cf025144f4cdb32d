// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

// Query parameters and header fields of one request in one table; keys ignore letter case.
class HttpParameters {
public:
    void set(const QString& key, const QString& value);
    bool contains(QStringView key) const;
    // Empty when the key is absent.
    QString value(QStringView key) const;
    qsizetype size() const { return m_values.size(); }

private:
    QHash<QString, QString> m_values; // folded key to value
};
