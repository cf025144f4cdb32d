// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Detection.h"

#include "app/App.h"
#include "platform/TextRules.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace FileHandling {
namespace {

// These names are compared case-insensitively in isPrinterLanguage and also serve, after a period,
// as the file suffixes in searchByExtension.
const QStringList& languageNames() {
    static const QStringList names{
        QStringLiteral("ZPL"), QStringLiteral("ZPL2"), QStringLiteral("ZPLII"),
        QStringLiteral("EPL"), QStringLiteral("EPL2"), QStringLiteral("EPLII"),
        QStringLiteral("DPL"), QStringLiteral("TSPL"), QStringLiteral("CPL")};
    return names;
}

bool isPdf(const QString& typeName) {
    return TextRules::equalsNoCase(typeName, u"PDF");
}

// PDFs are taken only when the settings allow them or a remote job sent them.
bool pdfAllowed(PrintFrom origin) {
    // A remote job's PDFs pass whatever the setting says.
    if (origin == PrintFrom::RemoteJob)
        return true;
    App* app = App::instance();
    if (!app)
        return false;
    const Prefs& prefs = app->prefs();
    // A missing IgnorePDFs key counts as refusing PDFs; only a key that is present and false
    // allows them.
    return prefs.contains(QStringLiteral("IgnorePDFs")) &&
           !prefs.boolean(QStringLiteral("IgnorePDFs"));
}

bool skipIncompatible() {
    App* app = App::instance();
    // Without an app or without the key, incompatible files are skipped, so the folder search goes
    // by extension.
    if (!app || !app->prefs().contains(QStringLiteral("skipincompatible")))
        return true;
    return app->prefs().boolean(QStringLiteral("skipincompatible"));
}

// Only ASCII a to z are folded, so other bytes, including UTF-8 ones, compare unchanged.
char foldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (foldAscii(text[i]) != foldAscii(prefix[i]))
            return false;
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Only space, tab, CR and LF are removed; an all-blank view comes back empty.
QByteArrayView trimBlanks(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The first line that is neither blank nor a ^FX comment begins with ^XA.
bool startsLikeZpl(QByteArrayView content) {
    qsizetype pos = 0;
    while (pos < content.size()) {
        qsizetype end = pos;
        // CR and LF each end a line, so a CRLF ending yields an empty line that the loop skips.
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        const QByteArrayView line = trimBlanks(content.sliced(pos, end - pos)).trimmed();
        // At the last line pos can pass the size by one; the loop condition stops there.
        pos = end + 1;
        if (line.isEmpty() || startsWithNoCase(line, "^FX"))
            continue;
        // Only the first meaningful line decides. For example, "\n^FX note\n  ^xa" is ZPL, but a
        // file whose first line is anything else is not, even with ^XA later.
        return startsWithNoCase(line, "^XA");
    }
    // Empty content, or content made only of blank lines and ^FX lines, is not ZPL.
    return false;
}

// The search of a folder by extension: every path below it (folders too, without following
// links into other trees) whose name ends in a period and one of the extensions.
QList<FoundItem> searchByExtension(const QString& folder, bool withPdf) {
    QStringList suffixes;
    for (const QString& name : languageNames())
        suffixes.append(QLatin1Char('.') + name);
    if (withPdf)
        suffixes.append(QStringLiteral(".PDF"));
    QList<FoundItem> found;
    // Subdirectories are searched, but symlinks to folders are not followed.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        for (const QString& suffix : suffixes) {
            if (path.endsWith(suffix, Qt::CaseInsensitive)) {
                found.append(FoundItem(path));
                // The loop stops at the first suffix that fits, so a path is listed once.
                break;
            }
        }
    }
    return found;
}

QList<FoundItem> childrenWithContent(const QString& folder, PrintFrom origin) {
    QList<FoundItem> found;
    // Only the folder's own entries are read, not its subfolders.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const FileItem child(info.filePath());
        const QString type = child.extension().toUpper();
        if (TextRules::equalsNoCase(type, u"APP") || info.isDir())
            continue;
        // A known extension decides without reading the file, though a PDF still needs pdfAllowed.
        // Only other files are sniffed; for example, "notes.txt" beginning with ^XA is taken as
        // ZPL.
        if (isPrinterLanguage(type) || isPdf(type)) {
            if (!isPdf(type) || pdfAllowed(origin))
                found.append(FoundItem(child.nativePath()));
            continue;
        }
        QString detected;
        if (IsUsableType(child, detected) && (!isPdf(detected) || pdfAllowed(origin)))
            found.append(FoundItem(child.nativePath(), detected));
    }
    return found;
}

} // namespace

QString FoundItem::typeName() const {
    // A sniffed type overrides the extension; otherwise the extension, upper-cased, is the type.
    return TypeOverride.isEmpty() ? File().extension().toUpper() : TypeOverride;
}

bool isPrinterLanguage(const QString& typeName) {
    return languageNames().contains(typeName, Qt::CaseInsensitive);
}

bool IsUsableContent(const QByteArray& content, QString& typeName) {
    const QByteArrayView text = trimBlanks(content);
    QByteArray upper = text.toByteArray();
    for (char& c : upper)
        c = foldAscii(c);
    // Letter case is ignored: the markers are looked for in an upper-cased copy.
    if (upper.contains("CLS") && upper.contains("PRINT ")) {
        typeName = QStringLiteral("TSPL");
        return true;
    }
    // These markers are matched on the original bytes rather than the upper-cased copy, so both
    // letter cases are listed.
    if (text.startsWith(QByteArrayView("\x02n\r\n", 4)) ||
        text.contains(QByteArrayView("\x02L", 2)) || text.contains(QByteArrayView("\x02l", 2))) {
        typeName = QStringLiteral("DPL");
        return true;
    }
    if (startsWithNoCase(text, "%PDF-")) {
        typeName = QStringLiteral("PDF");
        return true;
    }
    if (startsLikeZpl(content)) {
        typeName = QStringLiteral("ZPL");
        return true;
    }
    // On no match, typeName is left as it was.
    return false;
}

bool IsUsableType(const FileItem& item, QString& typeName) {
    if (item.isNull())
        return false;
    // Only regular files: opening a FIFO or a device would block or never end.
    const QFileInfo info(item.nativePath());
    if (!info.exists() || !info.isFile())
        return false;
    QFile file(item.nativePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most SniffLimit bytes are read, so a large file is judged by its start.
    return IsUsableContent(file.read(SniffLimit), typeName);
}

QList<FoundItem> GetUsableFiles(const FileItem& item, PrintFrom origin) {
    if (item.isNull())
        return {};
    // An extension that is not a printer language or PDF is refused without reading the file; only
    // files without an extension are sniffed.
    if (!item.isFolder()) {
        QString type = item.extension().toUpper();
        bool detected = false;
        if (type.isEmpty()) {
            if (!IsUsableType(item, type))
                return {};
            detected = true;
        }
        if (!isPrinterLanguage(type) && !(isPdf(type) && pdfAllowed(origin)))
            return {};
        // A sniffed type is kept as the override; otherwise typeName() derives it from the
        // extension later.
        return {detected ? FoundItem(item.nativePath(), type) : FoundItem(item.nativePath())};
    }
    // The setting picks the mode: off reads a folder's own entries by content, and on (the
    // default) searches the whole tree by extension.
    if (!skipIncompatible())
        return childrenWithContent(item.nativePath(), origin);
    return searchByExtension(item.nativePath(), pdfAllowed(origin));
}

const QList<DocumentType>& FileTypes1() {
    // The table is built on the first call and returned by reference for the rest of the program;
    // each entry pairs a name with its extensions and MIME type.
    static const QList<DocumentType> types{
        {QStringLiteral("ZPL"),
         {QStringLiteral("zpl"), QStringLiteral("ZPL"), QStringLiteral("ZPL2"),
          QStringLiteral("zpl2"), QStringLiteral("ZPLII"), QStringLiteral("zplii")},
         QStringLiteral("application/x-zpl")},
        {QStringLiteral("EPL"),
         {QStringLiteral("epl"), QStringLiteral("EPL"), QStringLiteral("epl2"),
          QStringLiteral("EPL2"), QStringLiteral("EPLII"), QStringLiteral("eplII")},
         QStringLiteral("application/x-epl")},
        {QStringLiteral("application/pdf"),
         {QStringLiteral("pdf")},
         QStringLiteral("application/pdf")},
        {QStringLiteral("TSPL"),
         {QStringLiteral("tspl"), QStringLiteral("TSPL")},
         QStringLiteral("application/x-tspl")},
        {QStringLiteral("DPL"),
         {QStringLiteral("dpl"), QStringLiteral("DPL")},
         QStringLiteral("application/x-dpl")},
        {QStringLiteral("CPL"),
         {QStringLiteral("cpl"), QStringLiteral("CPL")},
         QStringLiteral("application/x-cpl")},
    };
    return types;
}

} // namespace FileHandling
