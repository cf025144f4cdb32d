// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Reading a file of the support folder, where anything may have been put in its place: a link to
// a device, a named pipe, a file of any size. Only a regular file up to a limit is read, and
// nothing here can block or grow without bound.
struct RegularFileRead {
    enum class Status {
        Read,     // `content` holds the whole file
        Missing,  // there is no file
        NotAFile, // a pipe, a device, a folder or a socket
        TooLarge, // more than the limit
        Failed,   // it could not be opened or read (`error` says why)
    };

    static RegularFileRead from(const QString& path, qint64 maxBytes);

    Status status = Status::Missing;
    QByteArray content;
    QString error;
};
