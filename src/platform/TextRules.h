// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The text conventions every part of the program shares.
namespace TextRules {

// Letter case is ignored for ASCII letters only.
QString foldCase(QStringView text);
bool equalsNoCase(QStringView a, QStringView b);

// Command output and PPD text: every LF becomes CR, then the text is split at CR. An empty piece
// after a final CR is a line too.
QStringList lines(const QString& text);

// Field n (from 1) of `text` split at `separator`: the text between the (n-1)-th and n-th
// separator. Without the separator, field 1 is the whole text and later fields are empty.
QString field(const QString& text, const QString& separator, int n);

// Text after the first occurrence of `marker` (empty when it does not occur).
QString after(const QString& text, const QString& marker,
              Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Text before the first occurrence of `marker` (the whole text when it does not occur).
QString before(const QString& text, const QString& marker,
               Qt::CaseSensitivity cs = Qt::CaseSensitive);

} // namespace TextRules
