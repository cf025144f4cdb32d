// SPDX-License-Identifier: GPL-3.0-or-later
// The demo behind the run command, started as a user would start it on a machine without a
// display (a server, a shell over SSH): a label sent with the printed curl line, a file dropped
// into its watch folder and one handed over with "scripts/demo open" all land under printed/,
// each told in a line, each ZPL job drawn beside its file (one picture per label); a printer put
// out of paper with "scripts/demo printer" keeps a job under waiting/ until it is ready again;
// and everything it started is gone once it is stopped.
#include "support/Rig.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

#define ZX_USE_UTF8 1 // results as UTF-8 text
#include <ZXing/ReadBarcode.h>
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

// The jobs a virtual printer kept, oldest first (their pictures lie beside them).
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.prn")}, QDir::Files, QDir::Name);
}

// A job's file with its extension replaced by `suffix` ("png", "-1.png").
QString besideJob(const QString& folder, const QString& job, const QString& suffix) {
    return QDir(folder).filePath(QFileInfo(job).completeBaseName() + suffix);
}

std::string decodeCode128(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? result.text() : std::string("(nothing decoded)");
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

    // Through the watched folder, drawn beside the job at the 203 dpi printer's 8 dots per mm on
    // the demo's 4 x 6 in label: the picture's code reads back.
    const QByteArray label("^XA^FO20,20^A0N,40,40^FDFrom the watch folder^FS"
                           "^FO20,100^BY2^BCN,100,Y^FDSKV-2025^FS^XZ\r\n");
    const auto dropFile = [&](const QString& name, const QByteArray& bytes) {
        QFile drop(QDir(watch).filePath(name));
        ASSERT_TRUE(drop.open(QIODevice::WriteOnly));
        drop.write(bytes);
    };
    dropFile(QStringLiteral("drop.zpl"), label);
    ASSERT_TRUE(waitFor([&] { return filesIn(printed).size() == 2; }, 20000));
    EXPECT_EQ(readAll(QDir(printed).filePath(filesIn(printed).last())), label);
    const QString picture = besideJob(printed, filesIn(printed).last(), QStringLiteral(".png"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(picture); }, 20000)) << output.constData();
    const QImage drawn(picture);
    EXPECT_EQ(drawn.size(), QSize(813, 1219));
    EXPECT_EQ(decodeCode128(drawn), "SKV-2025");

    // A label the renderer refuses is kept all the same, and the printer goes on.
    const QByteArray refused("^XA^GFA,8000000,8000000,1000,FF^XZ\r\n");
    dropFile(QStringLiteral("refused.zpl"), refused);
    ASSERT_TRUE(waitFor([&] { return filesIn(printed).size() == 3; }, 20000));
    EXPECT_EQ(readAll(QDir(printed).filePath(filesIn(printed).last())), refused);

    // Handed to the demo's own instance from another terminal, relative to that one's folder.
    // Two labels: a picture for each.
    const QByteArray opened("^XA^FO20,20^A0N,40,40^FDOpened in the demo^FS^XZ"
                            "^XA^FO20,20^GB100,100,100^FS^XZ\r\n");
    folders.writeFile(QStringLiteral("home/elsewhere/opened.zpl"), opened);
    QProcess open;
    open.setProcessEnvironment(env);
    open.setWorkingDirectory(QDir(folders.home()).filePath(QStringLiteral("elsewhere")));
    open.setProcessChannelMode(QProcess::MergedChannels);
    open.start(QStringLiteral(SKELVANE_SOURCE_DIR "/scripts/demo"),
               {QStringLiteral("open"), QStringLiteral("opened.zpl")});
    ASSERT_TRUE(open.waitForFinished(30000));
    EXPECT_EQ(open.exitCode(), 0) << open.readAll().constData();
    ASSERT_TRUE(waitFor([&] { return filesIn(printed).size() == 4; }, 20000));
    EXPECT_EQ(readAll(QDir(printed).filePath(filesIn(printed).last())), opened);
    const QString second = besideJob(printed, filesIn(printed).last(), QStringLiteral("-2.png"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(second); }, 20000)) << output.constData();
    EXPECT_TRUE(
        QFile::exists(besideJob(printed, filesIn(printed).last(), QStringLiteral("-1.png"))));
    EXPECT_FALSE(
        QFile::exists(besideJob(printed, filesIn(printed).last(), QStringLiteral(".png"))));
    EXPECT_EQ(QImage(second).pixelColor(60, 60), QColor(Qt::black));

    // One line per job that reached a virtual printer.
    const auto jobLines = [&] {
        demo.waitForReadyRead(50);
        output += demo.readAll();
        return output.count("Demo_Label_203: job of ");
    };
    EXPECT_TRUE(waitFor([&] { return jobLines() == 4; }, 10000)) << output.constData();
    const QByteArray dropLine = "Demo_Label_203: job of " + QByteArray::number(label.size()) +
                                " bytes, kept as " +
                                QDir(printed).filePath(filesIn(printed).at(1)).toUtf8() + '\n';
    EXPECT_TRUE(output.contains(dropLine)) << output.constData();
    const QByteArray drawnLine = "Demo_Label_203: label drawn as " + picture.toUtf8() + '\n';
    EXPECT_TRUE(output.contains(drawnLine)) << output.constData();
    EXPECT_TRUE(output.contains("Demo_Label_203: no picture: ")) << output.constData();

    // Out of paper, the printer keeps what it gets under waiting/ and prints it once ready again.
    EXPECT_TRUE(output.contains(" printer \"Demo Label 203\" paper-out|")) << output.constData();
    const auto demoCommand = [&](const QStringList& arguments) {
        QProcess command;
        command.setProcessEnvironment(env);
        command.setProcessChannelMode(QProcess::MergedChannels);
        command.start(QStringLiteral(SKELVANE_SOURCE_DIR "/scripts/demo"), arguments);
        command.waitForFinished(30000);
        return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    };
    const QString printer = QStringLiteral("Demo Label 203");
    ASSERT_EQ(demoCommand({QStringLiteral("printer"), printer, QStringLiteral("paper-out")}), 0);
    const auto said = [&](const QByteArray& line) {
        demo.waitForReadyRead(50);
        output += demo.readAll();
        return output.contains(line);
    };
    EXPECT_TRUE(waitFor([&] { return said("Demo_Label_203: now paper-out\n"); }, 10000))
        << output.constData();
    const QString waiting = demoFolder + QStringLiteral("/waiting");
    const QByteArray waits("^XA^FO20,20^A0N,40,40^FDWaits for paper^FS^XZ\r\n");
    dropFile(QStringLiteral("waits.zpl"), waits);
    ASSERT_TRUE(waitFor([&] { return filesIn(waiting).size() == 1; }, 20000));
    EXPECT_EQ(readAll(QDir(waiting).filePath(filesIn(waiting).first())), waits);
    EXPECT_EQ(filesIn(printed).size(), 4);
    ASSERT_EQ(demoCommand({QStringLiteral("printer"), printer, QStringLiteral("ready")}), 0);
    ASSERT_TRUE(waitFor([&] { return filesIn(printed).size() == 5; }, 20000));
    EXPECT_TRUE(filesIn(waiting).isEmpty());
    EXPECT_EQ(readAll(QDir(printed).filePath(filesIn(printed).last())), waits);
    // A printer or a state the demo does not have is refused.
    EXPECT_NE(demoCommand({QStringLiteral("printer"), QStringLiteral("Demo Label 999"),
                           QStringLiteral("ready")}),
              0);
    EXPECT_NE(demoCommand({QStringLiteral("printer"), printer, QStringLiteral("on-fire")}), 0);

    ::kill(pid_t(demo.processId()), SIGTERM);
    ASSERT_TRUE(demo.waitForFinished(20000));
    for (qint64 pid : pids)
        EXPECT_TRUE(waitFor([&] { return !isRunning(pid); }, 5000)) << "still running: " << pid;
    EXPECT_FALSE(QFile::exists(demoFolder + QStringLiteral("/running.pids")));
    EXPECT_EQ(readAll(ownSettingsPath), ownSettings);
    EXPECT_EQ(QFileInfo(ownSettingsPath).lastModified(), ownSettingsTime);
}

} // namespace
