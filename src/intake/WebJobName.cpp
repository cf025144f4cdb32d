// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/WebJobName.h"

#include "printing/LabelLanguage.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// Letters, digits, punctuation and plain spaces only: no line ends, control or direction
// characters that could make a notification or a menu read otherwise than it is.
QString plain(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        const bool hidden =
            category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Other_Surrogate || category == QChar::Other_PrivateUse ||
            category == QChar::Other_NotAssigned || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph;
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || hidden)
            continue;
        out += c.isSpace() ? QChar(QLatin1Char(' ')) : c;
    }
    return out.simplified();
}

// Keeps the end (the extension tells the language) and as much of the start as fits.
QString shortened(const QString& name) {
    if (name.size() <= WebJobName::MaxLength)
        return name;
    const QString ellipsis(QChar(0x2026));
    const QString suffix = QFileInfo(name).suffix();
    const qsizetype tail = qMin(suffix.size() + 1, qsizetype(16));
    QString head = name.left(WebJobName::MaxLength - tail - 1);
    // Never half of a pair of surrogates.
    if (!head.isEmpty() && head.back().isHighSurrogate())
        head.chop(1);
    return head + ellipsis + name.right(tail);
}

bool isLabelFileName(const QString& name) {
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty() || QFileInfo(name).completeBaseName().isEmpty())
        return false;
    for (const LabelDocumentType& type : LabelLanguage::documentTypes()) {
        if (type.extensions.contains(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString fromHost(const QString& host) {
    const QString plainHost = plain(host);
    if (plainHost.isEmpty())
        return QStringLiteral("label");
    return shortened(QStringLiteral("label from ") + plainHost);
}

} // namespace

namespace WebJobName {

QString ofAddress(const QString& address) {
    const QUrl url(address, QUrl::TolerantMode);
    const QString name = plain(url.fileName(QUrl::FullyDecoded));
    if (isLabelFileName(name))
        return shortened(name);
    return fromHost(url.host(QUrl::FullyDecoded));
}

QString ofInlineLabel(const QString& origin) {
    const QString host = QUrl(origin, QUrl::StrictMode).host(QUrl::FullyDecoded);
    return host.isEmpty() ? QStringLiteral("label from the web service") : fromHost(host);
}

} // namespace WebJobName
