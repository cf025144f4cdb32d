// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// What tells one version of a file from another: its size, modification time and inode. A file
// that was replaced or written to since it was printed has another identity.
struct FileIdentity {
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const FileIdentity&) const = default;

    // The identity of the regular file at `path` (a link stands for its target); nothing when there
    // is no such file.
    static std::optional<FileIdentity> of(const QString& path);
};
