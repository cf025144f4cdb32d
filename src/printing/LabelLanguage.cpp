// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/LabelLanguage.h"

#include "platform/TextRules.h"

#include <QFile>
#include <QFileInfo>

namespace LabelLanguage {
namespace {

// Matched without regard to letter case by isPrinterLanguage, so "zpl2" counts as well; the list
// is built once, on the first call.
const QStringList& languageNames() {
    static const QStringList names{
        QStringLiteral("ZPL"), QStringLiteral("ZPL2"), QStringLiteral("ZPLII"),
        QStringLiteral("EPL"), QStringLiteral("EPL2"), QStringLiteral("EPLII"),
        QStringLiteral("DPL"), QStringLiteral("TSPL"), QStringLiteral("CPL")};
    return names;
}

// Upper-cases the ASCII letters only; every other byte, including any above 127, comes back
// unchanged.
char foldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// True when text begins with prefix, letters compared without case; a text shorter than the prefix
// never matches, and an empty prefix always does.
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

// Drops spaces, tabs, CR and LF at both ends and returns a view into the same bytes; a text of
// blanks only gives an empty view.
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
    // Each line ends at a CR or LF, and pos steps over that one byte, so a CRLF yields an extra
    // empty line that is skipped like a blank one. For "\r\n^FX note\n^xa" the empty lines and the
    // ^FX line are passed over and ^xa answers true; content with no other line answers false.
    qsizetype pos = 0;
    while (pos < content.size()) {
        qsizetype end = pos;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        const QByteArrayView line = trimBlanks(content.sliced(pos, end - pos)).trimmed();
        pos = end + 1;
        if (line.isEmpty() || startsWithNoCase(line, "^FX"))
            continue;
        return startsWithNoCase(line, "^XA");
    }
    return false;
}

} // namespace

bool isPrinterLanguage(const QString& typeName) {
    return languageNames().contains(typeName, Qt::CaseInsensitive);
}

bool isPdf(const QString& typeName) {
    return TextRules::equalsNoCase(typeName, u"PDF");
}

// The checks run in a fixed order and the first that matches wins: TSPL, then DPL, then PDF, then
// ZPL. The TSPL markers may sit anywhere in the content, so a text holding both is TSPL whatever
// it begins with.
std::optional<QString> detect(const QByteArray& content) {
    const QByteArrayView text = trimBlanks(content);
    QByteArray upper = text.toByteArray();
    for (char& c : upper)
        c = foldAscii(c);
    // Letter case is ignored: the markers are looked for in an upper-cased copy.
    if (upper.contains("CLS") && upper.contains("PRINT ")) {
        return QStringLiteral("TSPL");
    }
    // These markers are compared byte for byte against the trimmed text, with no case folding.
    if (text.startsWith(QByteArrayView("\x02n\r\n", 4)) ||
        text.contains(QByteArrayView("\x02L", 2)) || text.contains(QByteArrayView("\x02l", 2))) {
        return QStringLiteral("DPL");
    }
    if (startsWithNoCase(text, "%PDF-")) {
        return QStringLiteral("PDF");
    }
    // The untrimmed content is passed, since startsLikeZpl skips blank lines itself.
    if (startsLikeZpl(content)) {
        return QStringLiteral("ZPL");
    }
    return std::nullopt;
}

std::optional<QString> detectFile(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    // Only regular files: opening a FIFO or a device would block or never end.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the first SniffLimit bytes are examined, so a marker further in is not seen; an empty
    // read finds no language.
    return detect(file.read(SniffLimit));
}

const QList<LabelDocumentType>& documentTypes() {
    // Each entry is name, extensions, MIME type; the extensions are listed in several spellings of
    // letter case.
    static const QList<LabelDocumentType> types{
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

} // namespace LabelLanguage
