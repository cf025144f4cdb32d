// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// "Launch Skelvane At Login": an XDG autostart entry, skelvane.desktop in the autostart folder
// of the user's configuration folder. The entry's presence is the whole state.
class AutostartEntry {
public:
    // `program`: the executable the entry starts. `configFolder` empty: the user's XDG
    // configuration folder ($XDG_CONFIG_HOME, else ~/.config).
    explicit AutostartEntry(QString program, QString configFolder = {});

    QString filePath() const;
    bool exists() const;
    // Adds the entry when it is missing and removes it when it is there; returns whether it
    // exists afterwards, whatever the attempt did.
    bool toggle();

    // The program as one Exec argument of a desktop entry: quoted, with the characters the
    // format reserves escaped. Empty for a path that cannot be written on one line.
    static QString execArgument(const QString& program);

private:
    bool write() const;

    QString m_program;
    QString m_configFolder;
};
