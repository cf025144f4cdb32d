// SPDX-License-Identifier: GPL-3.0-or-later
#include "StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

StateFile::StateFile(const QString& path, QObject* parent) : QObject(parent), m_path(path) {
    // A file replaced by renaming shows in its folder; one rewritten in place, in itself.
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_watcher.addPath(QFileInfo(path).absolutePath());
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &StateFile::read);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &StateFile::read);
    watch();
}

void StateFile::watch() {
    if (!m_watcher.files().contains(m_path) && QFile::exists(m_path))
        m_watcher.addPath(m_path);
}

void StateFile::read() {
    watch();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A state name is short; anything long is not one.
    const QString text = QString::fromUtf8(file.read(64)).trimmed();
    if (const auto state = VirtualPrinter::stateFromName(text)) {
        m_lastUnknown.clear();
        Q_EMIT stateRead(*state);
    } else if (!text.isEmpty() && text != m_lastUnknown) {
        m_lastUnknown = text;
        Q_EMIT unknownState(text);
    }
}
