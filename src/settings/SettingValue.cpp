// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingValue.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace SettingValue {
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

// NaN reads as 0. Numbers at or beyond ±9.2e18 take the qint64 limits, staying within the type's
// range of about ±9.22e18. Other numbers are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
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
    // The pattern takes "5", " 5. ", ".5" and "1e3". It does not take "", "0x10" or "1,5".
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return pattern;
}
} // namespace

// Any other type is false, including an Int holding 1.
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
    // Numbers pass through double, so a 64-bit integer above 2^53 can change: 9007199254740993
    // becomes 9007199254740992.
    if (isNumberType(value))
        return clampToInt(value.toDouble());
    const QString text = value.toString();
    // The text must match the same pattern as readsAsNumber before it is trimmed and converted.
    // For example, " 3.9 " gives 3 and "2.7e1" gives 27.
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
    // A Boolean never counts as a number, even though toInt turns it into 1 or 0.
    if (value.typeId() == QMetaType::Bool)
        return false;
    if (isNumberType(value))
        return true;
    return numberPattern().match(value.toString()).hasMatch();
}
} // namespace SettingValue
