// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Prefs.h"

#include "platform/TextRules.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace Convert {
namespace {
bool isNumberType(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

qint64 clampToInt(double number) {
    if (std::isnan(number))
        return 0;
    if (number >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (number <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(number);
}

// A decimal number with optional sign, fraction and exponent, surrounded by optional blanks.
const QRegularExpression& numberPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return pattern;
}
} // namespace

bool toBool(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString)
        return value.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return false;
}

qint64 toInt(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isNumberType(value))
        return clampToInt(value.toDouble());
    const QString text = value.toString();
    if (!numberPattern().match(text).hasMatch())
        return 0;
    return clampToInt(text.trimmed().toDouble());
}

QString toText(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

bool readsAsNumber(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return false;
    if (isNumberType(value))
        return true;
    return numberPattern().match(value.toString()).hasMatch();
}
} // namespace Convert

qsizetype Prefs::indexOf(const QString& key) const {
    return m_index.value(TextRules::foldCase(key), -1);
}

QVariant Prefs::value(const QString& key) const {
    const qsizetype i = indexOf(key);
    return i < 0 ? QVariant() : m_entries[i].second;
}

void Prefs::set(const QString& key, const QVariant& value) {
    const qsizetype i = indexOf(key);
    if (i < 0) {
        m_index.insert(TextRules::foldCase(key), m_entries.size());
        m_entries.append({key, value});
    } else
        m_entries[i].second = value;
}

void Prefs::remove(const QString& key) {
    const qsizetype i = indexOf(key);
    if (i < 0)
        return;
    m_entries.removeAt(i);
    m_index.clear();
    for (qsizetype j = 0; j < m_entries.size(); ++j)
        m_index.insert(TextRules::foldCase(m_entries[j].first), j);
}
