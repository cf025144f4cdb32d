// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A private HOME and XDG data folder for one test, restored when it ends. Everything the program
// derives from them (support folder, driver folder, lpoptions' own file) stays inside.
class TestFolders {
public:
    TestFolders();
    ~TestFolders();
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;

    QString root() const { return m_dir.path(); }
    QString home() const;
    QString dataHome() const;      // XDG_DATA_HOME
    QString supportFolder() const; // dataHome()/Quillmere
    QString driverFolder() const;  // dataHome()/Quillmere/PPDS
    // A file below root() with the given bytes; folders on the way are made.
    QString writeFile(const QString& relativePath, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldDataHome;
    QByteArray m_oldDataDirs;
};

QByteArray readAll(const QString& path);
