// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A field's data as text: ^FH's hexadecimal escapes (the indicator and two digits) made bytes,
// then the bytes read in the ^CI character set: 28 UTF-8, 27 Windows-1252, 0 code page 850.
namespace FieldText {

QByteArray unescaped(const QByteArray& data, char hexIndicator);
QString decoded(const QByteArray& bytes, int encoding);

} // namespace FieldText
