// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrinterState.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

// A printer's state in a file that others change (one state name in it, "paper-out" say): read
// whenever the file is replaced or rewritten, and whenever asked. A missing file changes nothing.
class StateFile final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StateFile)
public:
    explicit StateFile(const QString& path, QObject* parent = nullptr);

    void read();

Q_SIGNALS:
    void stateRead(VirtualPrinter::State state);
    // The file holds something else; told once per new text.
    void unknownState(const QString& text);

private:
    void watch();

    QString m_path;
    QString m_lastUnknown;
    QFileSystemWatcher m_watcher;
};
