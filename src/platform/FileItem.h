// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A file or folder named by its path; every query looks at the disk afresh.
class FileItem {
public:
    FileItem() = default;
    explicit FileItem(QString path) : m_path(std::move(path)) {}

    bool isNull() const { return m_path.isEmpty(); }
    bool exists() const;
    bool isFolder() const;
    bool isReadable() const;
    QString name() const;
    // Text after the last period of the name; empty when there is none.
    QString extension() const;
    QString nativePath() const { return m_path; }
    // The path as one POSIX shell word.
    QString shellPath() const;

    bool operator==(const FileItem&) const = default;

private:
    QString m_path;
};
