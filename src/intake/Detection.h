// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/PrintFrom.h"
#include "platform/FileItem.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace FileHandling {

// A printable file found for a dispatch.
class FoundItem {
public:
    explicit FoundItem(QString path) : FilePath(std::move(path)) {}
    FoundItem(QString path, QString typeOverride)
        : FilePath(std::move(path)), TypeOverride(std::move(typeOverride)) {}

    QString FilePath;
    // The language found by content ("ZPL", "TSPL", "DPL", "PDF"); empty when the extension
    // decides.
    QString TypeOverride;

    // Resolved afresh on every read; null when the path is empty.
    FileItem File() const { return FileItem(FilePath); }
    // TypeOverride when set, otherwise the extension in upper case.
    QString typeName() const;
};

// The printable files of `item` in printing order: the file itself, the direct children of a
// folder (with content detection) or, when "skipincompatible" is on, every path below the folder
// whose name ends in a known extension.
QList<FoundItem> GetUsableFiles(const FileItem& item, PrintFrom origin);

// True when the content shows a printer language; `typeName` is then "TSPL", "DPL", "PDF" or
// "ZPL" and is otherwise left alone. Reads at most SniffLimit bytes of the file.
bool IsUsableType(const FileItem& item, QString& typeName);
bool IsUsableContent(const QByteArray& content, QString& typeName);

inline constexpr qint64 SniffLimit = 4 * 1024 * 1024;

// Whether a type name (any letter case) is one of the nine printer languages.
bool isPrinterLanguage(const QString& typeName);

// The document types the desktop entry registers, in declaration order.
struct DocumentType {
    QString Name;
    QStringList Extensions;
    QString MimeType;
};
const QList<DocumentType>& FileTypes1();

} // namespace FileHandling
