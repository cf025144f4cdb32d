// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

// Reading a setting as the kind the reader needs.
namespace SettingValue {
// A Boolean as it is; the text "True" in any letter case; anything else is false.
bool toBool(const QVariant& value);
// A number's whole part; a text read as a decimal number (empty or unreadable: 0).
qint64 toInt(const QVariant& value);
// "True"/"False" for Booleans, decimal digits for numbers, a text as it is.
QString toText(const QVariant& value);
// Whether a value reads as a number (and is therefore saved as a whole number).
bool readsAsNumber(const QVariant& value);
} // namespace SettingValue
