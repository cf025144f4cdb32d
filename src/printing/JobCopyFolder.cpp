// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/JobCopyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace JobCopyFolder {
namespace {

// The entry itself, not what a link points to.
std::optional<struct stat> entryAt(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return std::nullopt;
    return info;
}

bool isRealFolder(const QByteArray& path) {
    const auto info = entryAt(path);
    return info && S_ISDIR(info->st_mode);
}

bool isNumber(const QString& name) {
    return !name.isEmpty() && name.size() <= 10 &&
           std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit(); });
}

// A numbered folder as keep() makes it: a real folder holding at most one regular file.
void removeIfOwn(const QString& numbered) {
    const QByteArray path = QFile::encodeName(numbered);
    if (!isNumber(QFileInfo(numbered).fileName()) || !isRealFolder(path))
        return;
    const QStringList entries = QDir(numbered).entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot);
    if (entries.size() > 1)
        return;
    for (const QString& name : entries) {
        const QByteArray entry = QFile::encodeName(QDir(numbered).filePath(name));
        const auto info = entryAt(entry);
        if (!info || !S_ISREG(info->st_mode))
            return;
        ::unlink(entry.constData());
    }
    ::rmdir(path.constData());
}

} // namespace

void prepare(const QString& folder) {
    if (folder.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(folder);
    const auto info = entryAt(path);
    if (!info)
        return;
    if (S_ISLNK(info->st_mode)) {
        ::unlink(path.constData());
        qWarning().noquote() << "The job copy folder" << folder
                             << "was a symbolic link: the link is removed, and copies are kept in "
                                "a folder of their own there.";
        return;
    }
    if (!S_ISDIR(info->st_mode))
        return;
    const QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        removeIfOwn(QDir(folder).filePath(name));
}

QString keep(const QString& folder, int key, const QString& file) {
    const QByteArray base = QFile::encodeName(folder);
    if (::mkdir(base.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!isRealFolder(base))
        return {};
    // A folder of its own, made now: one that was there already is not this job's.
    const QString numbered = QDir(folder).filePath(QString::number(key));
    if (::mkdir(QFile::encodeName(numbered).constData(), 0700) != 0)
        return {};
    const QString copy = QDir(numbered).filePath(QFileInfo(file).fileName());
    if (!QFile::copy(file, copy)) {
        ::rmdir(QFile::encodeName(numbered).constData());
        return {};
    }
    return copy;
}

void drop(const QString& copy) {
    if (!copy.isEmpty())
        removeIfOwn(QFileInfo(copy).path());
}

} // namespace JobCopyFolder
