// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printing/LabelDocumentType.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The label languages Skelvane prints, and telling them from a file's content.
namespace LabelLanguage {

// Whether a type name (any letter case) is one of the nine printer language names (ZPL, ZPL2,
// ZPLII, EPL, EPL2, EPLII, DPL, TSPL, CPL).
bool isPrinterLanguage(const QString& typeName);
bool isPdf(const QString& typeName);

// The language the content shows: "TSPL", "DPL", "PDF" or "ZPL"; nothing when none.
std::optional<QString> detect(const QByteArray& content);
// The same for a regular file, reading at most SniffLimit bytes; nothing for anything else.
std::optional<QString> detectFile(const QString& path);

inline constexpr qint64 SniffLimit = 4 * 1024 * 1024;

// The document types Skelvane opens, in declaration order. The desktop entry registers all but
// PDF: a PDF is opened with Skelvane only on purpose, never by a double click.
const QList<LabelDocumentType>& documentTypes();

} // namespace LabelLanguage
