// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileItem.h"
#include "platform/ShellQuote.h"
#include "platform/ShellRunner.h"
#include "support/RecordingAlerts.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace {

// Each text is quoted by Shell::quote and handed to printf '%s|' through MainModule::doShell,
// which prints its one argument followed by a pipe; the output equals the text plus "|" only if
// the quoted text reached printf as exactly one unchanged word, including the empty QString.
TEST(ShellQuote, everyTextStaysOneWordAndExact) {
    const QStringList texts = {
        QStringLiteral("plain_name"),      QStringLiteral("/tmp/x y/label.zpl"),
        QStringLiteral("it's \"quoted\""), QStringLiteral("$HOME `id` $(id)"),
        QStringLiteral("line\nbreak"),     QStringLiteral("-leading-dash"),
        QStringLiteral("*?[a]~#&;|<>"),    QStringLiteral("back\\slash"),
        QStringLiteral("ünïcødé"),         QString()};
    for (const QString& text : texts) {
        const QString out =
            MainModule::doShell(QStringLiteral("printf '%s|' ") + Shell::quote(text));
        EXPECT_EQ(out, text + QLatin1Char('|')) << qPrintable(text);
    }
    // A text made only of letters, digits and underscores comes back without quotes.
    EXPECT_EQ(Shell::quote(QStringLiteral("Label_4x6")), QStringLiteral("Label_4x6"));
    // None of the runs above may have raised an alert.
    EXPECT_TRUE(RecordingAlerts::take().isEmpty());
}

TEST(ShellRunner, failureShowsStatusAndOutputAndReturnsNothing) {
    // Clears alerts left by earlier tests so only this command's alert is compared.
    RecordingAlerts::take();
    EXPECT_EQ(MainModule::doShell(QStringLiteral("echo broken; exit 3")), QString());
    // The alert is "Error: ", the exit status, two carriage returns, then the captured output,
    // while doShell itself returns an empty string.
    EXPECT_EQ(RecordingAlerts::take(), QStringList{QStringLiteral("Error: 3\r\rbroken\n")});
}

TEST(ShellRunner, aWedgedCommandIsStoppedAtTheLimit) {
    // A limit of 300 stops "sleep 30" early; the usual 120000 is put back before the alert check,
    // so later tests run with it.
    MainModule::setShellTimeout(300);
    RecordingAlerts::take();
    EXPECT_EQ(MainModule::doShell(QStringLiteral("sleep 30")), QString());
    MainModule::setShellTimeout(120000);
    EXPECT_EQ(RecordingAlerts::take().size(), 1);
}

TEST(FileItem, namePartsAndShellPath) {
    const FileItem item(QStringLiteral("/tmp/a b/label.v2.ZPL"));
    EXPECT_EQ(item.name(), QStringLiteral("label.v2.ZPL"));
    EXPECT_EQ(item.extension(), QStringLiteral("ZPL"));
    EXPECT_EQ(FileItem(QStringLiteral("/tmp/noext")).extension(), QString());
    // A bare name starting with a dash gets "./" so a command cannot read it as an option.
    EXPECT_EQ(FileItem(QStringLiteral("-rf")).shellPath(), QStringLiteral("./-rf"));
    // A path with a space comes back wrapped in single quotes.
    EXPECT_EQ(item.shellPath(), QStringLiteral("'/tmp/a b/label.v2.ZPL'"));
}

} // namespace
