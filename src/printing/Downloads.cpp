// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/Downloads.h"

#include "platform/TextRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include <unistd.h>

namespace FileHandling {
namespace {
constexpr int kSaveTimeoutMs = 5000;
// Label files are small; a server that sends more than this is not sending a label.
constexpr qint64 kMaxDownloadBytes = 64 * 1024 * 1024;
constexpr int kMaxNameTries = 100000;

bool isOurPrivateFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() &&
           info.permissions() ==
               (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// An extension as it can stand in a file name: letters, digits and a few marks, else dropped.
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

QString extensionForAddress(const QString& address) {
    const QString extension = fileNameExtension(URLExtension(address));
    return extension.isEmpty() ? QStringLiteral("zpl") : extension;
}

QNetworkAccessManager& network() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}
} // namespace

QString URLExtension(const QString& url) {
    const qsizetype lastDot = url.lastIndexOf(QLatin1Char('.'));
    if (lastDot < 0)
        return {};
    if (url.count(QLatin1Char('.')) == 1 && url.startsWith(QLatin1Char('.')))
        return {};
    const QString last = url.mid(lastDot + 1);
    return last.contains(QLatin1Char(' ')) ? QString() : last;
}

QString downloadFolder() {
    // One folder per user, readable by nobody else, so no other user can plant or read a label.
    static QString folder;
    if (!folder.isEmpty() && isOurPrivateFolder(folder))
        return folder;
    const QString wanted =
        QDir(QDir::tempPath()).filePath(QStringLiteral("skelvane-%1").arg(::getuid()));
    QDir().mkdir(wanted);
    QFile::setPermissions(wanted, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                      QFileDevice::WriteUser | QFileDevice::ExeUser);
    if (isOurPrivateFolder(wanted)) {
        folder = wanted;
        return folder;
    }
    // Someone else holds that name: use a fresh private folder for this run.
    static QTemporaryDir fallback(
        QDir(QDir::tempPath()).filePath(QStringLiteral("skelvane-XXXXXX")));
    folder = fallback.path();
    return folder;
}

FileItem createDownloadFile(const QString& extension) {
    const QDir dir(downloadFolder());
    const QString ext = fileNameExtension(extension).isEmpty() ? QStringLiteral("zpl") : extension;
    for (int n = 0; n < kMaxNameTries; ++n) {
        const QString name = n == 0 ? QStringLiteral("DownloadedPrintJob.%1").arg(ext)
                                    : QStringLiteral("DownloadedPrintJob%1.%2").arg(n).arg(ext);
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return FileItem(file.fileName());
        if (!file.exists())
            return {}; // not a name clash: the folder itself is unusable
    }
    return {};
}

void SaveURL(const QString& url, SaveDone done) {
    const QString address = QString::fromUtf8(QByteArray::fromPercentEncoding(url.toUtf8()));
    const FileItem item = createDownloadFile(extensionForAddress(address));
    const QUrl target(address, QUrl::TolerantMode);
    const QString scheme = target.scheme().toLower();
    if (item.isNull() || !target.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        if (done)
            done(item);
        return;
    }

    auto file = std::make_shared<QFile>(item.nativePath());
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (done)
            done(item);
        return;
    }
    QNetworkRequest request(target);
    request.setTransferTimeout(kSaveTimeoutMs);
    QNetworkReply* reply = network().get(request);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file] {
        const QByteArray chunk = reply->readAll();
        if (file->pos() + chunk.size() > kMaxDownloadBytes) {
            file->remove();
            reply->abort();
            return;
        }
        file->write(chunk);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, file, item, done] {
        if (file->isOpen()) {
            const QByteArray rest = reply->readAll();
            if (file->pos() + rest.size() <= kMaxDownloadBytes)
                file->write(rest);
            file->close();
        }
        reply->deleteLater();
        if (done)
            done(item);
    });
}

FileItem SaveData(const QByteArray& data, const QString& contentType) {
    static const QList<std::pair<QString, QString>> types = {
        {QStringLiteral("x-application/zpl"), QStringLiteral("zpl")},
        {QStringLiteral("x-application/epl"), QStringLiteral("epl")},
        {QStringLiteral("x-application/dpl"), QStringLiteral("dpl")},
        {QStringLiteral("x-application/tspl"), QStringLiteral("tspl")},
        {QStringLiteral("x-application/cpl"), QStringLiteral("cpl")},
        {QStringLiteral("application/pdf"), QStringLiteral("pdf")},
    };
    QString extension = QStringLiteral("zpl");
    const QString type = TextRules::foldCase(contentType);
    for (const auto& [name, ext] : types) {
        if (type == name)
            extension = ext;
    }
    const FileItem item = createDownloadFile(extension);
    if (item.isNull())
        return item;
    QFile file(item.nativePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        file.remove();
        return {};
    }
    return item;
}

} // namespace FileHandling
