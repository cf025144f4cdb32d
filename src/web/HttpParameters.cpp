// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/HttpParameters.h"

#include "platform/TextRules.h"

void HttpParameters::set(const QString& key, const QString& value) {
    m_values.insert(TextRules::foldCase(key), value);
}

bool HttpParameters::contains(QStringView key) const {
    return m_values.contains(TextRules::foldCase(key));
}

QString HttpParameters::value(QStringView key) const {
    return m_values.value(TextRules::foldCase(key));
}
