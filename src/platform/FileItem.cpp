// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileItem.h"

#include "platform/ShellQuote.h"

#include <QFileInfo>

bool FileItem::exists() const {
    return !m_path.isEmpty() && QFileInfo::exists(m_path);
}

bool FileItem::isFolder() const {
    return !m_path.isEmpty() && QFileInfo(m_path).isDir();
}

bool FileItem::isReadable() const {
    return !m_path.isEmpty() && QFileInfo(m_path).isReadable();
}

QString FileItem::name() const {
    return QFileInfo(m_path).fileName();
}

QString FileItem::extension() const {
    const QString fileName = name();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString FileItem::shellPath() const {
    // A relative path that starts with "-" would be read as an option by the command.
    if (m_path.startsWith(QLatin1Char('-')))
        return Shell::quote(QStringLiteral("./") + m_path);
    return Shell::quote(m_path);
}
