// SPDX-License-Identifier: GPL-3.0-or-later
// The demo behind the run command, started as a user would start it on a machine without a
// display (a server, a shell over SSH): a label sent with the printed curl line, a file dropped
// into its watch folder and one handed over with "scripts/demo open" all land under printed/,
// each told in a line, and everything it started is gone once it is stopped.
#include "support/Rig.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QByteArray processState(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The state letter follows the command name in parentheses.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 ? QByteArray() : text.mid(close + 2, 1);
}

bool isRunning(qint64 pid) {
    const QByteArray state = processState(pid);
    return !state.isEmpty() && state != "Z" && state != "X";
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

template <typename Pred> bool waitFor(Pred done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QThread::msleep(50);
    return done();
}

// Stops the demo the way a user's Ctrl-C or logout does, also when the test fails half-way, so a
// failing run never leaves its servers behind.
struct StopOnExit {
    QProcess& process;
    ~StopOnExit() {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGTERM);
        process.waitForFinished(20000);
    }
};

TEST(Demo, printsFromWatchFolderAndWebServiceAndLeavesNothingRunning) {
    TestFolders folders;
    // The user's own settings, which a demo run must leave exactly as they are.
    const QByteArray ownSettings("askPrinter:True\rSelectedPrinter:Real Desk\rWebService:False\r");
    const QString ownSettingsPath =
        folders.writeFile(QStringLiteral("home/.local/share/Quillmere/skelPrfs.prf"), ownSettings);
    const QDateTime ownSettingsTime = QFileInfo(ownSettingsPath).lastModified();
    QProcess demo;
    StopOnExit stopper{demo};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folders.home());
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    // No display and no platform named: Skelvane falls back to running without a window.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("SKELVANE_DEMO_PORT"), QString::number(freePort()));
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral(SKELVANE_SOURCE_DIR "/scripts/run"),
               {QStringLiteral("--demo"), QStringLiteral("--no-build")});
    ASSERT_TRUE(demo.waitForStarted());

    QByteArray output;
    const auto seen = [&] {
        demo.waitForReadyRead(50);
        output += demo.readAll();
        return output.contains("curl ");
    };
    ASSERT_TRUE(waitFor(seen, 30000)) << output.constData();
    const QString text = QString::fromUtf8(output);
    const QString watch = QRegularExpression(QStringLiteral("Drop label files into: +(\\S+)"))
                              .match(text)
                              .captured(1);
    const QString printed = QRegularExpression(QStringLiteral("Printed jobs appear in: +(\\S+)"))
                                .match(text)
                                .captured(1);
    const QString curl = QRegularExpression(QStringLiteral("(curl .*)")).match(text).captured(1);
    EXPECT_TRUE(watch.startsWith(folders.home()));
    EXPECT_EQ(output.count("skelvane: no display found; running without a window or tray item\n"),
              1)
        << output.constData();
    ASSERT_FALSE(printed.isEmpty());

    const QString demoFolder =
        QDir(folders.home()).filePath(QStringLiteral(".local/share/Quillmere/demo"));
    QList<qint64> pids;
    ASSERT_TRUE(waitFor([&] { return QFile::exists(demoFolder + QStringLiteral("/running.pids")); },
                        10000));
    {
        QFile pidFile(demoFolder + QStringLiteral("/running.pids"));
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
        for (const QByteArray& line : pidFile.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                pids.append(line.trimmed().toLongLong());
        }
    }
    EXPECT_EQ(pids.size(), 4); // CUPS, Skelvane and two virtual printers
    // "Launch Skelvane At Login" writes the demo's own entry under its folder (the autostart
    // entry's folder is SKELVANE_AUTOSTART_HOME), never into the desktop's autostart folder, and
    // the desktop's own configuration (its colours, its fonts) stays in place.
    const QList<QByteArray> skelvaneEnvironment =
        readAll(QStringLiteral("/proc/%1/environ").arg(pids.value(1))).split('\0');
    EXPECT_TRUE(
        skelvaneEnvironment.contains("SKELVANE_AUTOSTART_HOME=" + demoFolder.toUtf8() + "/config"));
    EXPECT_FALSE(
        skelvaneEnvironment.contains("XDG_CONFIG_HOME=" + demoFolder.toUtf8() + "/config"));

    // Through the web service, with the curl line exactly as printed, as soon as the banner is
    // out: it comes once Skelvane answers. The reply ends its line.
    QProcess client;
    client.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), curl});
    ASSERT_TRUE(client.waitForFinished(30000));
    const QByteArray replied = client.readAllStandardOutput();
    EXPECT_TRUE(replied.endsWith("}\n")) << replied.constData();
    const QJsonObject reply = QJsonDocument::fromJson(replied).object();
    EXPECT_EQ(reply.value(QStringLiteral("Status")).toString(), QStringLiteral("Success"));
    EXPECT_EQ(reply.value(QStringLiteral("Jobs")).toArray().size(), 1) << replied.constData();
    ASSERT_TRUE(waitFor([&] { return filesIn(printed).size() == 1; }, 20000));

    // Through the watched folder.
    const QByteArray label("^XA^FO20,20^A0N,40,40^FDFrom the watch folder^FS^XZ\r\n");
    {
        QFile drop(QDir(watch).filePath(QStringLiteral("drop.zpl")));
        ASSERT_TRUE(drop.open(QIODevice::WriteOnly));
        drop.write(label);
    }
    ASSERT_TRUE(waitFor([&] { return filesIn(printed).size() == 2; }, 20000));
    EXPECT_EQ(readAll(QDir(printed).filePath(filesIn(printed).last())), label);

    // Handed to the demo's own instance from another terminal, relative to that one's folder.
    const QByteArray opened("^XA^FO20,20^A0N,40,40^FDOpened in the demo^FS^XZ\r\n");
    folders.writeFile(QStringLiteral("home/elsewhere/opened.zpl"), opened);
    QProcess open;
    open.setProcessEnvironment(env);
    open.setWorkingDirectory(QDir(folders.home()).filePath(QStringLiteral("elsewhere")));
    open.setProcessChannelMode(QProcess::MergedChannels);
    open.start(QStringLiteral(SKELVANE_SOURCE_DIR "/scripts/demo"),
               {QStringLiteral("open"), QStringLiteral("opened.zpl")});
    ASSERT_TRUE(open.waitForFinished(30000));
    EXPECT_EQ(open.exitCode(), 0) << open.readAll().constData();
    ASSERT_TRUE(waitFor([&] { return filesIn(printed).size() == 3; }, 20000));
    EXPECT_EQ(readAll(QDir(printed).filePath(filesIn(printed).last())), opened);

    // One line per job that reached a virtual printer.
    const auto jobLines = [&] {
        demo.waitForReadyRead(50);
        output += demo.readAll();
        return output.count("Demo_Label_203: job of ");
    };
    EXPECT_TRUE(waitFor([&] { return jobLines() == 3; }, 10000)) << output.constData();
    const QByteArray dropLine = "Demo_Label_203: job of " + QByteArray::number(label.size()) +
                                " bytes, kept as " +
                                QDir(printed).filePath(filesIn(printed).at(1)).toUtf8() + '\n';
    EXPECT_TRUE(output.contains(dropLine)) << output.constData();

    ::kill(pid_t(demo.processId()), SIGTERM);
    ASSERT_TRUE(demo.waitForFinished(20000));
    for (qint64 pid : pids)
        EXPECT_TRUE(waitFor([&] { return !isRunning(pid); }, 5000)) << "still running: " << pid;
    EXPECT_FALSE(QFile::exists(demoFolder + QStringLiteral("/running.pids")));
    EXPECT_EQ(readAll(ownSettingsPath), ownSettings);
    EXPECT_EQ(QFileInfo(ownSettingsPath).lastModified(), ownSettingsTime);
}

} // namespace
