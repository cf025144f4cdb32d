// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileItem.h"
#include "platform/ProcessShellRunner.h"
#include "platform/ShellQuote.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/RecordingAlerts.h"

#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>

#include <optional>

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

// Starts the command and runs the event loop until it has ended.
ShellResult runAndWait(ProcessShellRunner& shell, const QStringList& words) {
    std::optional<ShellResult> ended;
    shell.start(words, nullptr, [&ended](const ShellResult& result) { ended = result; });
    EXPECT_TRUE(spinUntil([&ended] { return ended.has_value(); }));
    return ended.value_or(ShellResult{});
}

TEST(ShellQuote, everyTextStaysOneWordAndExact) {
    RecordingAlerts alerts;
    ProcessShellRunner shell(alerts);
    for (const QString& text : OddTexts) {
        // Once as a word of the runner, once quoted by hand inside a script.
        const ShellResult asWord =
            runAndWait(shell, {QStringLiteral("printf"), QStringLiteral("%s|"), text});
        EXPECT_TRUE(asWord.succeeded) << qPrintable(text);
        EXPECT_EQ(asWord.output, text + QLatin1Char('|')) << qPrintable(text);
        const ShellResult quoted =
            runAndWait(shell, {QStringLiteral("sh"), QStringLiteral("-c"),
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
    const ShellResult result = runAndWait(
        shell, {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo broken; exit 3")});
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.output, QString());
    EXPECT_EQ(alerts.take(), QStringList{QStringLiteral("Error: 3\r\rbroken\n")});
}

TEST(ProcessShellRunner, successMayPrintNothingAndErrorsJoinTheOutput) {
    RecordingAlerts alerts;
    ProcessShellRunner shell(alerts);
    const ShellResult silent = runAndWait(shell, {QStringLiteral("true")});
    EXPECT_TRUE(silent.succeeded);
    EXPECT_EQ(silent.output, QString());
    // Standard input is empty, so a tool that reads it ends at once.
    EXPECT_TRUE(runAndWait(shell, {QStringLiteral("cat")}).succeeded);
    EXPECT_EQ(runAndWait(shell, {QStringLiteral("sh"), QStringLiteral("-c"),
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
    const ShellResult result = runAndWait(shell, {QStringLiteral("sleep"), QStringLiteral("30")});
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(alerts.take().size(), 1);
}

// A command that outlives the limit is told as a failed one is, with what it printed, and the
// result carries the alert for whoever hears of it later.
TEST(ProcessShellRunner, timeOutIsToldAndCarriedWithTheResult) {
    RecordingAlerts alerts;
    ProcessShellRunner shell(alerts);
    shell.setTimeout(1000);
    const ShellResult result = runAndWait(shell, {QStringLiteral("sh"), QStringLiteral("-c"),
                                                  QStringLiteral("echo partial; exec sleep 30")});
    EXPECT_FALSE(result.succeeded);
    const QStringList told{QStringLiteral("Error: -1\r\rpartial\n")};
    EXPECT_EQ(alerts.take(), told);
    EXPECT_EQ(result.told, told.value(0));
}

// Started commands run side by side while the event loop goes on, and each is told once, with
// what run() would have given; one whose context goes first is killed and never told.
TEST(ProcessShellRunner, startedCommandsEndFromTheEventLoop) {
    RecordingAlerts alerts;
    ProcessShellRunner shell(alerts);
    shell.setTimeout(3000);
    QObject context;
    QMap<QString, ShellResult> results;
    const auto start = [&](const QString& name, const QStringList& words, QObject* owner) {
        shell.start(words, owner, [&results, name](const ShellResult& result) {
            EXPECT_FALSE(results.contains(name)) << "told twice";
            results.insert(name, result);
        });
    };
    // The two meet: each leaves a mark and waits for the other's, so that they end only when run
    // side by side, never one after the other, however slow the machine.
    const QTemporaryDir marks;
    const auto meet = [&marks](const char* mine, const char* other, const char* then) {
        return QStringList{
            QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("cd '%1' && touch %2 && until [ -e %3 ]; do sleep 0.05; "
                           "done; %4")
                .arg(marks.path(), QLatin1String(mine), QLatin1String(other), QLatin1String(then))};
    };
    start(QStringLiteral("output"), meet("a", "b", "echo out"), &context);
    start(QStringLiteral("failure"), meet("b", "a", "echo broken; exit 3"), nullptr);
    start(QStringLiteral("wedged"), {QStringLiteral("sleep"), QStringLiteral("30")}, &context);
    auto* gone = new QObject;
    start(QStringLiteral("gone"), {QStringLiteral("sleep"), QStringLiteral("30")}, gone);
    EXPECT_TRUE(results.isEmpty());
    delete gone;

    ASSERT_TRUE(spinUntil([&] { return results.size() == 3; }, 30000));
    EXPECT_EQ(results.value(QStringLiteral("output")).output, QStringLiteral("out\n"));
    EXPECT_TRUE(results.value(QStringLiteral("output")).succeeded);
    EXPECT_FALSE(results.value(QStringLiteral("failure")).succeeded);
    EXPECT_FALSE(results.value(QStringLiteral("wedged")).succeeded);
    spinFor(200);
    EXPECT_FALSE(results.contains(QStringLiteral("gone")));
    QStringList told = alerts.take();
    told.sort();
    ASSERT_EQ(told.size(), 2) << told.join(u'|').toStdString();
    EXPECT_EQ(told[1], QStringLiteral("Error: 3\r\rbroken\n"));
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Error: -1"))) << told[0].toStdString();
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
