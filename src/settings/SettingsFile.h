// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingsMap.h"

#include <QByteArray>
#include <QString>

// The settings file "skelPrfs.prf": one "key:value" entry per line, every line ended by CR.
namespace SettingsFile {

inline constexpr char FileName[] = "skelPrfs.prf";

// The 22 defaults, in the order they are entered.
SettingsMap defaults();

// Every key the program reads, with the value it takes when the file lacks it: the defaults, then
// "forceSize", "TranslateExact" and "showJobProblems", which a first file does not hold.
SettingsMap knownKeys();

// Stores every line of `content` into `prefs`: the key before the first colon, the value after it
// (a line without a colon is a key with an empty value). Later lines replace earlier ones.
void readInto(SettingsMap& prefs, const QByteArray& content);

// Whether `content` is a whole settings file, as a hand edit must be before it is taken: UTF-8,
// every line ended by CR (a half-written file stops inside one), and every line a key, a colon and
// a value. Editors' trailing line feeds are allowed.
bool parses(const QByteArray& content);

// Where `content` stops being a whole settings file (parses() is false): the line, counted from 1,
// and what is wrong with it, in plain words. Empty for a whole file.
QString firstFault(const QByteArray& content);

// The line (counted from 1) that a bare line feed ends in the middle of `content`, 0 when there
// is none. Such a line cannot be told from a value that holds a line feed, so the file is not
// taken; line feeds after a carriage return, and those an editor adds at the end, are no such line.
qsizetype bareLineFeedLine(const QByteArray& content);
// The first line (counted from 1) ended by a carriage return and a line feed, as an editor of
// another system saves it, 0 when there is none. Every key after it would start with the line
// feed and match nothing, so such a file is told rather than half taken. Line feeds an editor adds
// at the very end are no such line.
qsizetype carriageReturnLineFeedLine(const QByteArray& content);

// The file's content: entries with an empty key or value are left out; numbers are written as
// whole numbers.
QByteArray serialize(const SettingsMap& prefs);

} // namespace SettingsFile
