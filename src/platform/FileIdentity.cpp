// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

std::optional<FileIdentity> FileIdentity::of(const QString& path) {
    struct stat info {};
    // stat follows links, so a link reports its target; anything but a regular file, a folder
    // included, gives nothing.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    // Example: 2 s and 5 ns give 2000000005 ns.
    return FileIdentity{qint64(info.st_size),
                        qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                        quint64(info.st_ino), quint64(info.st_dev)};
}
