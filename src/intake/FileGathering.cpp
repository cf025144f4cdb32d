// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/FileGathering.h"

#include "platform/TextRules.h"
#include "printing/LabelLanguage.h"
#include "settings/SettingsStore.h"

#include <QDirIterator>
#include <QFileInfo>

namespace {
const QStringList& extensionSuffixes(bool withPdf) {
    static const QStringList languages = {
        QStringLiteral(".ZPL"), QStringLiteral(".ZPL2"), QStringLiteral(".ZPLII"),
        QStringLiteral(".EPL"), QStringLiteral(".EPL2"), QStringLiteral(".EPLII"),
        QStringLiteral(".DPL"), QStringLiteral(".TSPL"), QStringLiteral(".CPL")};
    static const QStringList withPdfs = languages + QStringList{QStringLiteral(".PDF")};
    return withPdf ? withPdfs : languages;
}
} // namespace

FileGathering::FileGathering(const SettingsStore& settings) : m_settings(settings) {}

bool FileGathering::pdfAllowed(PrintOrigin origin) const {
    return origin == PrintOrigin::RemoteJob || m_settings.pdfsAllowed();
}

QList<FoundFile> FileGathering::gather(const FileItem& item, PrintOrigin origin) const {
    if (item.isNull())
        return {};
    if (!item.isFolder()) {
        QString type = item.extension().toUpper();
        bool detected = false;
        if (type.isEmpty()) {
            const auto language = LabelLanguage::detectFile(item.nativePath());
            if (!language)
                return {};
            type = *language;
            detected = true;
        }
        if (!LabelLanguage::isPrinterLanguage(type) &&
            !(LabelLanguage::isPdf(type) && pdfAllowed(origin)))
            return {};
        return {detected ? FoundFile(item.nativePath(), type) : FoundFile(item.nativePath())};
    }
    if (!m_settings.skipIncompatible())
        return childrenWithContent(item.nativePath(), origin);
    return searchByExtension(item.nativePath(), pdfAllowed(origin));
}

// Every path below the folder (folders too, without following links into other trees) whose name
// ends in a period and one of the extensions.
QList<FoundFile> FileGathering::searchByExtension(const QString& folder, bool withPdf) const {
    const QStringList& suffixes = extensionSuffixes(withPdf);
    QList<FoundFile> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        for (const QString& suffix : suffixes) {
            if (path.endsWith(suffix, Qt::CaseInsensitive)) {
                found.append(FoundFile(path));
                break;
            }
        }
    }
    return found;
}

QList<FoundFile> FileGathering::childrenWithContent(const QString& folder,
                                                    PrintOrigin origin) const {
    QList<FoundFile> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const FileItem child(info.filePath());
        const QString type = child.extension().toUpper();
        if (TextRules::equalsNoCase(type, u"APP") || info.isDir())
            continue;
        if (LabelLanguage::isPrinterLanguage(type) || LabelLanguage::isPdf(type)) {
            if (!LabelLanguage::isPdf(type) || pdfAllowed(origin))
                found.append(FoundFile(child.nativePath()));
            continue;
        }
        const auto detected = LabelLanguage::detectFile(child.nativePath());
        if (detected && (!LabelLanguage::isPdf(*detected) || pdfAllowed(origin)))
            found.append(FoundFile(child.nativePath(), *detected));
    }
    return found;
}
