// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Reading the settings file as it lies in the support folder, where anything may have been put in
// its place: a link to a device, a named pipe, a file of any size. Only a regular file up to
// MaxBytes is read, and nothing here can block or grow without bound.
struct SettingsFileRead {
    enum class Status {
        Read,     // `content` holds the whole file
        Missing,  // there is no file
        NotAFile, // a pipe, a device, a folder or a socket
        TooLarge, // more than MaxBytes
        Failed,   // it could not be opened or read (`error` says why)
    };

    static constexpr qint64 MaxBytes = 1024 * 1024;

    static SettingsFileRead from(const QString& path);

    Status status = Status::Missing;
    QByteArray content;
    QString error;
};
