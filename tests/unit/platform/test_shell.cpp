// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileItem.h"
#include "platform/ProcessShellRunner.h"
#include "platform/ShellQuote.h"
#include "support/QtPrinters.h"
#include "support/RecordingAlerts.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

const QStringList OddTexts = {QStringLiteral("plain_name"),
                              QStringLiteral("/tmp/x y/label.zpl"),
                              QStringLiteral("it's \"quoted\""),
                              QStringLiteral("$HOME `id` $(id)"),
                              QStringLiteral("line\nbreak"),
                              QStringLiteral("-leading-dash"),
                              QStringLiteral("*?[a]~#&;|<>"),
                              QStringLiteral("back\\slash"),
                              QStringLiteral("ünïcødé"),
                              QStringLiteral("-P"),
                              QString()};

TEST(ShellQuote, everyTextStaysOneWordAndExact) {
    RecordingAlerts alerts;
    ProcessShellRunner shell(alerts);
    for (const QString& text : OddTexts) {
        // Once as a word of the runner, once quoted by hand inside a script.
        const ShellResult asWord =
            shell.run({QStringLiteral("printf"), QStringLiteral("%s|"), text});
        EXPECT_TRUE(asWord.succeeded) << qPrintable(text);
        EXPECT_EQ(asWord.output, text + QLatin1Char('|')) << qPrintable(text);
        const ShellResult quoted =
            shell.run({QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("printf '%s|' ") + Shell::quote(text)});
        EXPECT_EQ(quoted.output, text + QLatin1Char('|')) << qPrintable(text);
    }
    EXPECT_TRUE(alerts.take().isEmpty());
}

TEST(ShellQuote, plainWordsStayPlainAndOptionsNeedNoQuotes) {
    EXPECT_EQ(Shell::quote(QStringLiteral("Label_4x6")), QStringLiteral("Label_4x6"));
    EXPECT_EQ(Shell::quote(QStringLiteral("-l")), QStringLiteral("'-l'"));
    EXPECT_EQ(Shell::quote(QString()), QStringLiteral("''"));
    EXPECT_EQ(Shell::quote(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
    EXPECT_EQ(Shell::commandLine({QStringLiteral("lpr"), QStringLiteral("-P"),
                                  QStringLiteral("Skel;Print&$x|y"), QStringLiteral("-l"),
                                  QStringLiteral("/tmp/a b.zpl")}),
              QStringLiteral("lpr -P 'Skel;Print&$x|y' -l '/tmp/a b.zpl'"));
    // An option word with shell characters after its dash is quoted whole.
    EXPECT_EQ(Shell::commandLine({QStringLiteral("-o"), QStringLiteral("-x;y"), QString()}),
              QStringLiteral("-o '-x;y' ''"));
}

TEST(ProcessShellRunner, failureShowsStatusAndOutputAndReturnsNothing) {
    RecordingAlerts alerts;
    ProcessShellRunner shell(alerts);
    const ShellResult result = shell.run(
        {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo broken; exit 3")});
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.output, QString());
    EXPECT_EQ(alerts.take(), QStringList{QStringLiteral("Error: 3\r\rbroken\n")});
}

TEST(ProcessShellRunner, successMayPrintNothingAndErrorsJoinTheOutput) {
    RecordingAlerts alerts;
    ProcessShellRunner shell(alerts);
    const ShellResult silent = shell.run({QStringLiteral("true")});
    EXPECT_TRUE(silent.succeeded);
    EXPECT_EQ(silent.output, QString());
    // Standard input is empty, so a tool that reads it ends at once.
    EXPECT_TRUE(shell.run({QStringLiteral("cat")}).succeeded);
    EXPECT_EQ(shell
                  .run({QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("echo out; echo err >&2")})
                  .output,
              QStringLiteral("out\nerr\n"));
    EXPECT_TRUE(alerts.take().isEmpty());
}

TEST(ProcessShellRunner, aWedgedCommandIsStoppedAtTheLimit) {
    RecordingAlerts alerts;
    ProcessShellRunner shell(alerts);
    shell.setTimeout(300);
    QElapsedTimer clock;
    clock.start();
    const ShellResult result = shell.run({QStringLiteral("sleep"), QStringLiteral("30")});
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(alerts.take().size(), 1);
}

TEST(FileItem, namePartsAndShellPath) {
    const FileItem item(QStringLiteral("/tmp/a b/label.v2.ZPL"));
    EXPECT_EQ(item.name(), QStringLiteral("label.v2.ZPL"));
    EXPECT_EQ(item.extension(), QStringLiteral("ZPL"));
    EXPECT_EQ(FileItem(QStringLiteral("/tmp/noext")).extension(), QString());
    EXPECT_EQ(FileItem(QStringLiteral("-rf")).shellPath(), QStringLiteral("./-rf"));
    EXPECT_EQ(item.shellPath(), QStringLiteral("'/tmp/a b/label.v2.ZPL'"));
}

} // namespace
