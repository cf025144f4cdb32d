// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class Alerts;
class SettingsMap;
class SettingsStore;

// "skelvane config": the settings file read and changed from a shell, for a box without a
// desktop. It works on the file alone, as a hand edit does, and saves it whole in one rename, so
// that a running instance takes the change through its file watching.
class SettingsCommand final {
public:
    // Exit statuses besides 0.
    static constexpr int Failed = 1;  // the file could not be read or saved, or a value was refused
    static constexpr int Misused = 2; // no such command, or the wrong number of words

    // Failures are told through `alerts` (standard error without a display).
    SettingsCommand(QString supportFolder, Alerts& alerts);

    // Runs the words after "config"; what the command prints is appended to `out`. Returns the
    // exit status.
    int run(const QStringList& arguments, QByteArray& out);

    // What the command takes, and where the file it changes is.
    QString usage() const;

private:
    int get(const QString& key, QByteArray& out);
    int set(const QString& key, const QString& text);
    int newToken(QByteArray& out);
    int list(QByteArray& out);
    // Every setting as the program takes it: the file's entries over the known keys' values.
    // False (after the store told why) when the file cannot be read.
    bool current(SettingsMap& shown);
    // Stores `value` under `key` and saves the file. False (after telling why) when it failed.
    bool store(const QString& key, const QVariant& value);
    int misused(const QString& problem);

    QString m_folder;
    Alerts& m_alerts;
};
