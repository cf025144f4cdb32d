// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestFolders::TestFolders()
    : m_oldHome(qgetenv("HOME")), m_oldDataHome(qgetenv("XDG_DATA_HOME")),
      m_oldDataDirs(qgetenv("XDG_DATA_DIRS")) {
    // cupsd's filters run as another user and must be able to pass through.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup);
    QDir().mkpath(home());
    QDir().mkpath(dataHome());
    qputenv("HOME", home().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    // No system data folder: driver PPDs come only from this test's folders.
    qputenv("XDG_DATA_DIRS", QDir(m_dir.path()).filePath(QStringLiteral("system-data")).toUtf8());
}

TestFolders::~TestFolders() {
    qputenv("HOME", m_oldHome);
    qputenv("XDG_DATA_HOME", m_oldDataHome);
    if (m_oldDataDirs.isEmpty())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", m_oldDataDirs);
}

QString TestFolders::home() const {
    return QDir(m_dir.path()).filePath(QStringLiteral("home"));
}

QString TestFolders::dataHome() const {
    return QDir(m_dir.path()).filePath(QStringLiteral("data"));
}

QString TestFolders::supportFolder() const {
    return QDir(dataHome()).filePath(QStringLiteral("Quillmere"));
}

QString TestFolders::driverFolder() const {
    return QDir(supportFolder()).filePath(QStringLiteral("PPDS"));
}

QString TestFolders::writeFile(const QString& relativePath, const QByteArray& bytes) const {
    const QString path = QDir(m_dir.path()).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
