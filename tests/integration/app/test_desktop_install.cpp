// SPDX-License-Identifier: GPL-3.0-or-later
// What `cmake --install` gives the desktop: the entry that opens files and skvln:// links, the
// label file types and the icon.
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Installs the built tree into an empty temporary prefix, then checks the installed files.
TEST(DesktopInstall, putsEntryFileTypesAndIconInPlace) {
    QTemporaryDir prefix;
    QProcess install;
    // Merged output, so a failing install shows both of its streams in the assertion message.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("cmake"),
                  {QStringLiteral("--install"), QStringLiteral(SKELVANE_BINARY_DIR),
                   QStringLiteral("--prefix"), prefix.path()});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().constData();

    const QDir root(prefix.path());
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("bin/skelvane"))));
    EXPECT_TRUE(QFile::exists(
        root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/skelvane.svg"))));

    const QByteArray entry =
        readAll(root.filePath(QStringLiteral("share/applications/skelvane.desktop")));
    const QList<QByteArray> lines = entry.split('\n');
    // %U is the desktop entry field code for a list of URLs or files, so links and several
    // documents reach the program.
    EXPECT_TRUE(lines.contains("Exec=skelvane %U"));
    EXPECT_TRUE(lines.contains("Icon=skelvane"));
    QByteArray mimeLine;
    for (const QByteArray& line : lines) {
        if (line.startsWith("MimeType="))
            mimeLine = line.mid(9);
    }
    // A trailing ';' gives an empty last element, which none of the checks look for.
    const QList<QByteArray> types = mimeLine.split(';');
    for (const char* type : {"x-scheme-handler/skvln", "application/x-zpl", "application/x-epl",
                             "application/x-tspl", "application/x-dpl", "application/x-cpl"})
        EXPECT_TRUE(types.contains(type)) << type;
    // A double-clicked invoice must not go to a label printer; a PDF is opened with it on purpose.
    EXPECT_FALSE(types.contains("application/pdf"));

    const QByteArray mime =
        readAll(root.filePath(QStringLiteral("share/mime/packages/skelvane-labels.xml")));
    for (const char* language : {"zpl", "epl", "tspl", "dpl", "cpl"}) {
        EXPECT_TRUE(mime.contains(
            QByteArray("<mime-type type=\"application/x-" + QByteArray(language) + "\">")))
            << language;
        EXPECT_TRUE(mime.contains(QByteArray("<glob pattern=\"*." + QByteArray(language) + "\"/>")))
            << language;
    }
    // Besides the file name patterns, the MIME file matches label content by its ^XA string.
    EXPECT_TRUE(mime.contains("<match type=\"string\" value=\"^XA\""));
}

} // namespace
