// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file reader and writer: whatever a file holds, what is saved from it reads back as
// the same entries, and saving again changes nothing. Input: the file's bytes.
#include "FuzzSupport.h"

#include "settings/SettingValue.h"
#include "settings/SettingsFile.h"

#include <QList>

namespace {

// The entries a save keeps: those with a key and a value that are more than blanks.
QList<SettingsMap::Entry> kept(const SettingsMap& prefs) {
    QList<SettingsMap::Entry> entries;
    for (const SettingsMap::Entry& entry : prefs.entries()) {
        if (!entry.first.trimmed().isEmpty() &&
            !SettingValue::toText(entry.second).trimmed().isEmpty())
            entries.append(entry);
    }
    return entries;
}

bool isWholeNumber(const QString& text) {
    const QStringView digits = QStringView(text).mid(text.startsWith(QLatin1Char('-')) ? 1 : 0);
    if (digits.isEmpty())
        return false;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SettingsMap read;
    SettingsFile::readInto(read, wholeInput(data, size));
    const QByteArray saved = SettingsFile::serialize(read);
    SettingsMap reread;
    SettingsFile::readInto(reread, saved);

    const QList<SettingsMap::Entry> before = kept(read);
    const QList<SettingsMap::Entry> after = kept(reread);
    FUZZ_CHECK(before.size() == after.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        FUZZ_CHECK(after[i].first == before[i].first);
        const QString was = SettingValue::toText(before[i].second);
        const QString is = SettingValue::toText(after[i].second);
        // Numbers are saved as whole numbers; every other value as it was.
        FUZZ_CHECK(is == was ||
                   (SettingValue::readsAsNumber(before[i].second) && isWholeNumber(is)));
    }
    FUZZ_CHECK(SettingsFile::serialize(reread) == saved);
    return 0;
}
