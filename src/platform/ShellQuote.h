// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace Shell {

// One POSIX shell word that stands for `text` exactly. Plain texts (letters, digits and
// _ . / : @ % + = , -, not starting with "-") are returned as they are, so simple command lines
// read as usual; anything else is single-quoted, which also covers newlines.
QString quote(const QString& text);

// The command line of `words`: each word quoted as above, except that an option such as "-P"
// needs no quotes, joined by single spaces.
QString commandLine(const QStringList& words);

} // namespace Shell
