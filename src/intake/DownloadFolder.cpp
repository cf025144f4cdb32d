// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/DownloadFolder.h"

#include "platform/TextRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {
bool isOurPrivateFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() &&
           info.permissions() ==
               (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// An extension as it can stand in a file name, else empty.
QString fileNameExtension(const QString& extension) {
    if (extension.isEmpty() || extension.size() > 16)
        return {};
    for (QChar c : extension) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('+');
        if (!plain)
            return {};
    }
    return extension;
}

} // namespace

DownloadFolder::DownloadFolder() = default;
DownloadFolder::~DownloadFolder() = default;

QString DownloadFolder::addressExtension(const QString& url) {
    const qsizetype lastDot = url.lastIndexOf(QLatin1Char('.'));
    if (lastDot < 0)
        return {};
    if (url.count(QLatin1Char('.')) == 1 && url.startsWith(QLatin1Char('.')))
        return {};
    const QString last = url.mid(lastDot + 1);
    return last.contains(QLatin1Char(' ')) ? QString() : last;
}

QString DownloadFolder::path() {
    // One folder per user, readable by nobody else, so no other user can plant or read a label.
    if (!m_folder.isEmpty() && isOurPrivateFolder(m_folder))
        return m_folder;
    const QString wanted =
        QDir(QDir::tempPath()).filePath(QStringLiteral("skelvane-%1").arg(::getuid()));
    QDir().mkdir(wanted);
    QFile::setPermissions(wanted, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                      QFileDevice::WriteUser | QFileDevice::ExeUser);
    if (isOurPrivateFolder(wanted)) {
        m_folder = wanted;
        return m_folder;
    }
    // Someone else holds that name: use a fresh private folder for this run.
    if (!m_fallback)
        m_fallback = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("skelvane-XXXXXX")));
    m_folder = m_fallback->path();
    return m_folder;
}

FileItem DownloadFolder::createFile(const QString& extension) {
    const QDir dir(path());
    const QString ext = fileNameExtension(extension).isEmpty() ? QStringLiteral("zpl") : extension;
    // The search goes on from where the last one of this extension ended and has no end: names
    // left by an earlier run are passed over once, not at every download.
    qint64& number = m_nextNumber[ext];
    for (;; ++number) {
        const QString name = number == 0
                                 ? QStringLiteral("DownloadedPrintJob.%1").arg(ext)
                                 : QStringLiteral("DownloadedPrintJob%1.%2").arg(number).arg(ext);
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            ++number;
            return FileItem(file.fileName());
        }
        if (!file.exists())
            return {}; // not a name clash: the folder itself is unusable
    }
}

QString DownloadFolder::typeExtension(const QString& contentType) {
    static const QList<std::pair<QString, QString>> types = {
        {QStringLiteral("x-application/zpl"), QStringLiteral("zpl")},
        {QStringLiteral("x-application/epl"), QStringLiteral("epl")},
        {QStringLiteral("x-application/dpl"), QStringLiteral("dpl")},
        {QStringLiteral("x-application/tspl"), QStringLiteral("tspl")},
        {QStringLiteral("x-application/cpl"), QStringLiteral("cpl")},
        {QStringLiteral("application/pdf"), QStringLiteral("pdf")},
    };
    const QString type = TextRules::foldCase(contentType);
    for (const auto& [name, ext] : types) {
        if (type == name)
            return ext;
    }
    return QStringLiteral("zpl");
}

FileItem DownloadFolder::saveData(const QByteArray& data, const QString& contentType) {
    const QString extension = typeExtension(contentType);
    const FileItem item = createFile(extension);
    if (item.isNull())
        return item;
    QFile file(item.nativePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        file.remove();
        return {};
    }
    return item;
}
