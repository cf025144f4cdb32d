// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

// A value typed in by hand for a setting, checked and typed as the program reads that key, so that
// what is stored means what the user meant.
namespace SettingInput {

struct Typed {
    QVariant value;  // valid when the text fits the key
    QString problem; // otherwise: what the key takes, in plain words
};

// `text` for the known key `key` (SettingsFile::knownKeys()), typed as its default: "True" or
// "False" in any letter case for a switch, a whole number within the key's range for a number,
// any single line for a text.
Typed typed(const QString& key, const QString& text);

} // namespace SettingInput
