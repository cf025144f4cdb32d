// SPDX-License-Identifier: GPL-3.0-or-later
// "scripts/demo stations" as a user tries it: the two command lines its banner prints send a
// label to station desk-1 by printer and to desk-2 by role, each ends with "printed" and lands on
// that station's printer; the same key again prints nothing more; and everything it started is
// gone once it is stopped.
#include "support/EventLoop.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

namespace {

bool isRunning(qint64 pid) {
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    const QByteArray state = close < 0 ? QByteArray() : stat.mid(close + 2, 1);
    return !state.isEmpty() && state != "Z" && state != "X";
}

struct StopOnExit {
    QProcess& process;
    ~StopOnExit() {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGTERM);
        process.waitForFinished(20000);
    }
};

struct Sent {
    int status = -1;
    QString out;
};

// A command line as the banner prints it, run by a shell as a user would paste it.
Sent send(const QString& commandLine) {
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
    if (!shell.waitForFinished(180'000)) {
        shell.kill();
        shell.waitForFinished();
        return {};
    }
    return {shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1,
            QString::fromUtf8(shell.readAll())};
}

QStringList jobsOf(const QString& folder, const QString& printer) {
    return QDir(folder).entryList({QStringLiteral("*%1*.prn").arg(printer)}, QDir::Files,
                                  QDir::Name);
}

TEST(DemoStations, sendsALabelToEachStationByPrinterAndByRoleAndLeavesNothingRunning) {
    if (QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                       {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
            .isEmpty())
        GTEST_SKIP() << "mosquitto is not installed (scripts/install-deps installs it)";
    TestFolders folders;
    QProcess demo;
    StopOnExit stopper{demo};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folders.home());
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral(SKELVANE_SOURCE_DIR "/scripts/demo"), {QStringLiteral("stations")});
    ASSERT_TRUE(demo.waitForStarted());

    QByteArray output;
    const auto said = [&](const QByteArray& text) {
        demo.waitForReadyRead(50);
        output += demo.readAll();
        return output.contains(text);
    };
    ASSERT_TRUE(spinUntil([&] { return said("Ctrl-C ends the demo."); }, 120'000))
        << output.constData();
    const QString text = QString::fromUtf8(output);
    EXPECT_FALSE(text.contains(QStringLiteral("has not reached the broker"))) << output.constData();
    QStringList commands;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("skelvane-central-print ")))
            commands.append(line.trimmed());
    }
    ASSERT_EQ(commands.size(), 2) << output.constData();
    const QString printed = QRegularExpression(QStringLiteral("Printed jobs appear in: +(\\S+)"))
                                .match(text)
                                .captured(1);
    ASSERT_FALSE(printed.isEmpty());
    const QByteArray label = readAll(commands.first().section(QLatin1Char(' '), -1));
    ASSERT_TRUE(label.startsWith("^XA")) << commands.first().toUtf8().constData();

    // desk-1 by its printer's name, desk-2 by role: each on its own printer.
    const struct {
        const char* printer;
        const char* queue;
    } stations[] = {{"Demo Label 203", "Demo_Label_203"}, {"Demo Label 300", "Demo_Label_300"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(stations[i].printer);
        const Sent sent = send(commands[i]);
        EXPECT_EQ(sent.status, 0) << qPrintable(sent.out);
        EXPECT_TRUE(sent.out.contains(
            QStringLiteral("\nprinted on %1").arg(QLatin1String(stations[i].printer))))
            << qPrintable(sent.out);
        const QString queue = QLatin1String(stations[i].queue);
        ASSERT_TRUE(spinUntil([&] { return jobsOf(printed, queue).size() == 1; }, 20000));
        EXPECT_EQ(readAll(QDir(printed).filePath(jobsOf(printed, queue).first())), label);
    }

    // A key sent twice prints once; the second run hears the first one's end again.
    const QString keyed = commands.first() + QStringLiteral(" --key ORDER-1");
    EXPECT_EQ(send(keyed).status, 0);
    const Sent again = send(keyed);
    EXPECT_EQ(again.status, 0) << qPrintable(again.out);
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("printed on Demo Label 203")))
        << qPrintable(again.out);
    EXPECT_EQ(jobsOf(printed, QStringLiteral("Demo_Label_203")).size(), 2);

    const QString pidFile =
        folders.home() + QStringLiteral("/.local/share/Quillmere/demo/running.pids");
    QList<qint64> pids;
    for (const QByteArray& line : readAll(pidFile).split('\n')) {
        if (!line.trimmed().isEmpty())
            pids.append(line.trimmed().toLongLong());
    }
    EXPECT_EQ(pids.size(), 6); // CUPS, two virtual printers, the broker and two Skelvanes
    ::kill(pid_t(demo.processId()), SIGTERM);
    ASSERT_TRUE(demo.waitForFinished(20000));
    for (qint64 pid : pids)
        EXPECT_TRUE(spinUntil([&] { return !isRunning(pid); }, 10000)) << "still running: " << pid;
    EXPECT_FALSE(QFile::exists(pidFile));
}

} // namespace
