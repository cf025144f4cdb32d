// SPDX-License-Identifier: GPL-3.0-or-later
// "Launch Skelvane At Login" as an XDG autostart entry.
#include "platform/AutostartEntry.h"
#include "support/TestFolders.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The program path holds a space, so Exec must carry it in double quotes. Toggle is checked as
// true after the first call, which writes the file, and as false after the second, which deletes
// it.
TEST(AutostartEntry, toggleAddsThenRemovesTheEntry) {
    TestFolders folders;
    AutostartEntry entry(QStringLiteral("/opt/skel vane/skelvane"), folders.root());
    EXPECT_EQ(entry.filePath(), folders.root() + QStringLiteral("/autostart/skelvane.desktop"));
    EXPECT_FALSE(entry.exists());
    EXPECT_TRUE(entry.toggle());
    const QByteArray text = readAll(entry.filePath());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/skel vane/skelvane\"\n")) << text.constData();
    EXPECT_FALSE(entry.toggle());
    EXPECT_FALSE(QFile::exists(entry.filePath()));
}

// Without a folder of its own the entry goes where the desktop's autostart looks.
TEST(AutostartEntry, withoutAFolderTheEntryFollowsXdgConfigHome) {
    // The path is read from the entry before the variable is restored, so the entry must resolve
    // XDG_CONFIG_HOME by the time filePath returns. An empty old value is unset rather than set to
    // an empty string.
    TestFolders folders;
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", folders.root().toUtf8());
    const QString path = AutostartEntry(QStringLiteral("/usr/bin/skelvane")).filePath();
    if (before.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", before);
    EXPECT_EQ(path, folders.root() + QStringLiteral("/autostart/skelvane.desktop"));
}

TEST(AutostartEntry, execArgumentQuotesWhatTheFormatReserves) {
    struct Case {
        const char* program;
        const char* exec;
    };
    // Expected values are raw strings. "$", "`" and a double quote each get a backslash, and that
    // backslash is doubled again, so `"` becomes `\\"`. A lone backslash becomes four, and "%" is
    // doubled. A newline, which could start a new Exec key, gives an empty argument, and so does
    // an empty program.
    for (const Case& c :
         {Case{"/usr/bin/skelvane", R"("/usr/bin/skelvane")"},
          Case{"/a b/$HOME/`x`", R"("/a b/\\$HOME/\\`x\\`")"}, Case{R"(/a"b)", R"("/a\\"b")"},
          Case{R"(/a\b)", R"("/a\\\\b")"}, Case{"/100%/s", R"("/100%%/s")"},
          Case{"/a\nExec=evil", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(AutostartEntry::execArgument(QString::fromUtf8(c.program)),
                  QString::fromUtf8(c.exec));
    }
}

// A plain file named autostart sits where the folder would be made, so writing fails. Toggle
// reports false, and no entry is left behind.
TEST(AutostartEntry, unwritableFolderLeavesNoEntry) {
    TestFolders folders;
    folders.writeFile(QStringLiteral("autostart"), "a file where the folder should be");
    AutostartEntry entry(QStringLiteral("/usr/bin/skelvane"), folders.root());
    EXPECT_FALSE(entry.toggle());
    EXPECT_FALSE(entry.exists());
}

} // namespace
