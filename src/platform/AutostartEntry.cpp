// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

AutostartEntry::AutostartEntry(QString program, QString configFolder)
    : m_program(std::move(program)), m_configFolder(std::move(configFolder)) {
    // An empty folder falls back to the user's writable generic configuration location.
    if (m_configFolder.isEmpty())
        m_configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString AutostartEntry::filePath() const {
    return QDir(m_configFolder).filePath(QStringLiteral("autostart/skelvane.desktop"));
}

bool AutostartEntry::exists() const {
    return QFile::exists(filePath());
}

// Checks exists() again after acting and ignores what remove() or write() returned, so a failed
// attempt still reports the state on disk.
bool AutostartEntry::toggle() {
    if (exists())
        QFile::remove(filePath());
    else
        write();
    return exists();
}

// Line ends and NUL are refused because the entry is written one key per line; such a program
// gives an empty string, and write() then gives up.
QString AutostartEntry::execArgument(const QString& program) {
    if (program.isEmpty() || program.contains(QLatin1Char('\n')) ||
        program.contains(QLatin1Char('\r')) || program.contains(QChar(0)))
        return {};
    // Inside double quotes the Exec key reserves " ` $ and \ (each takes a backslash); the
    // string rule of the format then doubles every backslash once more, and % is a field code.
    QString quoted;
    for (const QChar c : program) {
        // Example: /opt/x$y becomes "/opt/x\\$y" with two backslashes; the string rule reads that
        // as \$, and the Exec rule as a plain $.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\") + c;
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\\\");
        else if (c == QLatin1Char('%'))
            quoted += QStringLiteral("%%");
        else
            quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool AutostartEntry::write() const {
    const QString exec = execArgument(m_program);
    if (exec.isEmpty())
        return false;
    // Makes the autostart folder first; QSaveFile writes to a temporary file and replaces the
    // entry only on commit(), so a failed write leaves no partial entry.
    QDir().mkpath(QDir(m_configFolder).filePath(QStringLiteral("autostart")));
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Skelvane\n"
                                        "Comment=Sends label files to label printers\n"
                                        "Exec=%1\n"
                                        "Icon=skelvane\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(exec);
    file.write(text.toUtf8());
    return file.commit();
}
