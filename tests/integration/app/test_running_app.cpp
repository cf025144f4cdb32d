// SPDX-License-Identifier: GPL-3.0-or-later
// The built program end to end: a running instance takes links, documents and reopen requests
// from later launches, prints through the private CUPS server, and reports an unhandled error.
#include "SkelvaneProcess.h"

#include "support/EventLoop.h"
#include "support/Rig.h"
#include "support/TestFolders.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

void writeSettings(const TestFolders& folders, const QString& selectedPrinter,
                   bool askPrinter = false) {
    folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"),
                      QByteArray("askPrinter:") + (askPrinter ? "True" : "False") +
                          "\rSelectedPrinter:" + selectedPrinter.toUtf8() +
                          "\rshowNotifications:False\rURLScheme:True\rDisplayStyle:0\r");
}

QString unique(const char* name) {
    return QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(QCoreApplication::applicationPid());
}

const QByteArray Headless = "skelvane: no display found; running without a window or tray item\n";

const QByteArray Label = "^XA\r\n^FO50,50^A0N,40,40^FDSkelvane \xc3\xbc^FS\r\n^XZ\r\n";

// Links come from web pages: a linked file is removed after printing only where downloads go
// (the temporary and the download folder), never from the user's own folders.
TEST(RunningApp, fileLinkPrintsOnTheSettingsPrinterAndDeletesOnlyATemporaryFile) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::LabelQueue desk(QStringLiteral("AppFileLink"), unique("File Link Desk"));
    ASSERT_TRUE(desk.ok());
    writeSettings(folders, desk.description());
    const QString own = folders.writeFile(QStringLiteral("x y/label.zpl"), Label);

    SkelvaneProcess app(folders);
    const QString temporary = QDir(app.temporaryFolder()).filePath(QStringLiteral("fetched.zpl"));
    QFile file(temporary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Label);
    file.close();
    ASSERT_TRUE(app.start());
    EXPECT_EQ(app.launch({QStringLiteral("skvln://file=") + own}), 0);
    ASSERT_TRUE(desk.waitForJobs(1)) << app.errorOutput().constData();
    EXPECT_EQ(desk.job(0), Label);

    EXPECT_EQ(app.launch({QStringLiteral("skvln://file=") + temporary}), 0);
    ASSERT_TRUE(desk.waitForJobs(2)) << app.errorOutput().constData();
    EXPECT_EQ(desk.job(1), Label);
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(temporary); }, 5000));
    EXPECT_TRUE(QFile::exists(own));
}

TEST(RunningApp, urlLinkDownloadsWithItsQueryAndPrintsOnTheNamedPrinter) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::LabelQueue settingsPrinter(QStringLiteral("AppUrlOther"), unique("Url Other"));
    Rig::LabelQueue desk(QStringLiteral("AppUrlDesk"), unique("Desk"));
    ASSERT_TRUE(settingsPrinter.ok() && desk.ok());
    writeSettings(folders, settingsPrinter.description());
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.setResponse(200, Label);

    SkelvaneProcess app(folders);
    ASSERT_TRUE(app.start());
    const QString address = QString::fromLatin1(
        QUrl::toPercentEncoding(server.url(QStringLiteral("/labels/label.zpl?a=1&b=2"))));
    const QString link = QStringLiteral("skvln://url=") + address + QStringLiteral("&printer=") +
                         desk.description() + QStringLiteral("&notify=Order 42&sender=Shop");
    EXPECT_EQ(app.launch({link}), 0);

    ASSERT_TRUE(desk.waitForJobs(1)) << app.errorOutput().constData();
    EXPECT_EQ(desk.job(0), Label);
    ASSERT_EQ(server.targets().size(), 1);
    EXPECT_EQ(server.targets().first(), QByteArray("/labels/label.zpl?a=1&b=2"));
    EXPECT_EQ(settingsPrinter.jobCount(), 0);
    // The download is the dispatch's to delete once printed.
    const QDir downloads(
        QDir(app.temporaryFolder()).filePath(QStringLiteral("skelvane-%1").arg(getuid())));
    EXPECT_TRUE(spinUntil([&] { return downloads.entryList(QDir::Files).isEmpty(); }, 5000))
        << downloads.entryList(QDir::Files).join(u',').toStdString();
}

TEST(RunningApp, documentsOfEveryLaunchPrintInOrderAndStay) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::LabelQueue desk(QStringLiteral("AppDocuments"), unique("Documents Desk"));
    ASSERT_TRUE(desk.ok());
    writeSettings(folders, desk.description());
    const QByteArray first = "^XA^FDfirst^FS^XZ";
    const QByteArray second = "N\nA50,50,0,3,1,1,N,\"second\"\nP1\n";
    const QByteArray third = "^XA^FDthird^FS^XZ";
    const QString firstFile = folders.writeFile(QStringLiteral("docs/first.zpl"), first);
    const QString secondFile = folders.writeFile(QStringLiteral("docs/second label.epl"), second);
    const QString thirdFile = folders.writeFile(QStringLiteral("docs/third.zpl"), third);

    SkelvaneProcess app(folders);
    ASSERT_TRUE(app.start({firstFile}));
    ASSERT_TRUE(desk.waitForJobs(1)) << app.errorOutput().constData();
    EXPECT_EQ(
        app.launch({secondFile, QDir(folders.root()).filePath(QStringLiteral("docs/missing.zpl")),
                    thirdFile}),
        0);
    ASSERT_TRUE(desk.waitForJobs(3)) << app.errorOutput().constData();
    EXPECT_EQ(desk.job(0), first);
    EXPECT_EQ(desk.job(1), second);
    EXPECT_EQ(desk.job(2), third);
    // Opened documents are the user's own files: they stay where they are.
    EXPECT_TRUE(QFile::exists(firstFile) && QFile::exists(secondFile) && QFile::exists(thirdFile));
}

// A burst of launches, each with a file, behind peers that hold the running instance's places: a
// launch that ends with 0 has had its file taken over, so it is printed; one whose file was not
// taken over says so and fails.
TEST(RunningApp, everyLaunchOfABurstIsPrintedOrFailsLoudly) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::LabelQueue desk(QStringLiteral("AppBurst"), unique("Burst Desk"));
    ASSERT_TRUE(desk.ok());
    writeSettings(folders, desk.description());
    SkelvaneProcess app(folders);
    ASSERT_TRUE(app.start());
    // Programs that connect and say nothing (stuck, or not Skelvane at all) hold places first.
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i < 16; ++i) {
        silent.emplace_back(std::make_unique<QLocalSocket>())
            ->connectToServer(
                QDir(app.runtimeFolder()).filePath(QStringLiteral("skelvane.socket")));
    }

    constexpr int Launches = 50;
    std::vector<std::unique_ptr<QProcess>> launches;
    QList<QByteArray> labels;
    for (int i = 0; i < Launches; ++i) {
        labels.append("^XA^FO50,50^A0N,40,40^FDburst " + QByteArray::number(i) + "^FS^XZ");
        const QString file =
            folders.writeFile(QStringLiteral("burst/label-%1.zpl").arg(i), labels.last());
        auto& later = launches.emplace_back(std::make_unique<QProcess>());
        later->setProcessEnvironment(app.environment());
        later->start(QStringLiteral(SKELVANE_BINARY_DIR "/skelvane"), {file});
    }
    ASSERT_TRUE(spinUntil(
        [&] {
            return std::all_of(launches.cbegin(), launches.cend(), [](const auto& later) {
                return later->state() == QProcess::NotRunning;
            });
        },
        120000));

    QList<QByteArray> taken;
    for (int i = 0; i < Launches; ++i) {
        QProcess& later = *launches[i];
        const QByteArray said = later.readAllStandardError();
        if (later.exitStatus() == QProcess::NormalExit && later.exitCode() == 0) {
            taken.append(labels[i]);
            continue;
        }
        EXPECT_TRUE(said.startsWith("skelvane: ")) << "launch " << i << " failed in silence";
    }
    std::printf("%lld of %d launches were taken over\n", qlonglong(taken.size()), Launches);
    EXPECT_FALSE(taken.isEmpty());
    ASSERT_TRUE(desk.waitForJobs(int(taken.size()), 180000)) << app.errorOutput().constData();
    QList<QByteArray> printed;
    for (int i = 0; i < desk.jobCount(); ++i)
        printed.append(desk.job(i));
    for (const QByteArray& label : taken)
        EXPECT_TRUE(printed.contains(label)) << label.constData();
    EXPECT_EQ(app.process().state(), QProcess::Running);
}

// On the offscreen platform (the service unit's) nobody could answer the printer choice: with
// "askPrinter" on, documents print on the settings' printer instead of waiting in a dialog.
TEST(RunningApp, headlessRunWithAskPrinterOnPrintsOnTheSettingsPrinter) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::LabelQueue desk(QStringLiteral("AppHeadlessAsk"), unique("Headless Ask Desk"));
    ASSERT_TRUE(desk.ok());
    writeSettings(folders, desk.description(), true);
    const QByteArray first = "^XA^FDfirst^FS^XZ";
    const QByteArray second = "^XA^FDsecond^FS^XZ";
    const QString firstFile = folders.writeFile(QStringLiteral("docs/first.zpl"), first);
    const QString secondFile = folders.writeFile(QStringLiteral("docs/second.zpl"), second);

    SkelvaneProcess app(folders);
    ASSERT_EQ(app.environment().value(QStringLiteral("QT_QPA_PLATFORM")),
              QStringLiteral("offscreen"));
    ASSERT_TRUE(app.start({firstFile}));
    ASSERT_TRUE(desk.waitForJobs(1)) << app.errorOutput().constData();
    EXPECT_EQ(app.launch({secondFile}), 0);
    ASSERT_TRUE(desk.waitForJobs(2)) << app.errorOutput().constData();
    EXPECT_EQ(desk.job(0), first);
    EXPECT_EQ(desk.job(1), second);
}

TEST(RunningApp, bareLaterLaunchShowsTheSettingsWindowAndEndsAtOnce) {
    TestFolders folders;
    writeSettings(folders, QString());
    SkelvaneProcess app(folders);
    ASSERT_TRUE(app.start());
    EXPECT_FALSE(app.errorOutput().contains("settings window shown"));
    // Ends at once: handed over and gone, long before the running instance's window is closed.
    EXPECT_EQ(app.launch({}), 0);
    EXPECT_TRUE(app.waitForErrorOutput("skelvane.windows: settings window shown"))
        << app.errorOutput().constData();
    EXPECT_EQ(app.process().state(), QProcess::Running);
    // The platform was named: nothing to tell.
    EXPECT_FALSE(app.errorOutput().contains(Headless));
}

// A server or a shell over SSH: no display, and no platform named. The program runs as the
// headless service does, says so once, and takes later launches.
TEST(RunningApp, withoutADisplayRunsWithoutWindowOrTrayAndSaysSo) {
    TestFolders folders;
    writeSettings(folders, QString());
    SkelvaneProcess app(folders);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        app.environment().remove(QString::fromLatin1(name));
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    EXPECT_EQ(app.launch({}), 0);
    EXPECT_TRUE(app.waitForErrorOutput("settings window shown")) << app.errorOutput().constData();
    EXPECT_EQ(app.errorOutput().count(Headless), 1) << app.errorOutput().constData();
    EXPECT_EQ(app.process().state(), QProcess::Running);
}

TEST(RunningApp, linkWithTheSchemeSwitchedOffIsRefused) {
    TestFolders folders;
    folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"), "URLScheme:False\r");
    SkelvaneProcess app(folders);
    ASSERT_TRUE(app.start());
    EXPECT_EQ(app.launch({QStringLiteral("skvln://file=/tmp/nothing.zpl")}), 0);
    EXPECT_TRUE(app.waitForErrorOutput("skelvane: URL Scheme Not Enabled\n\nPlease enable the URL "
                                       "Scheme in the Skelvane Connection settings\n"))
        << app.errorOutput().constData();
    EXPECT_FALSE(app.errorOutput().contains("Failed to read file"));
}

TEST(RunningApp, lockAndSocketOfACrashedRunAreTakenOver) {
    TestFolders folders;
    writeSettings(folders, QString());
    SkelvaneProcess first(folders);
    ASSERT_TRUE(first.start());
    first.kill();
    const QByteArray socket =
        QFile::encodeName(QDir(first.runtimeFolder()).filePath(QStringLiteral("skelvane.socket")));
    // A socket made anew may reuse the old one's inode, but not its change time.
    const auto made = [&socket]() -> qint64 {
        struct stat status {};
        return ::stat(socket.constData(), &status) == 0
                   ? qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec
                   : 0;
    };
    const qint64 crashed = made();
    ASSERT_NE(crashed, 0);

    // Same runtime folder: the new process must become the instance, not hand over to a corpse.
    SkelvaneProcess second(folders);
    second.environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), first.runtimeFolder());
    ASSERT_TRUE(second.start());
    // The crashed run's socket is there from the start: a launch before the new instance made
    // its own would race it for the lock.
    // One look at a time: between two looks the new instance may unlink the old socket.
    ASSERT_TRUE(spinUntil(
        [&] {
            const qint64 now = made();
            return now != 0 && now != crashed;
        },
        60000))
        << second.errorOutput().constData();
    EXPECT_EQ(second.launch({}), 0);
    EXPECT_TRUE(second.waitForErrorOutput("settings window shown"));
    EXPECT_EQ(second.process().state(), QProcess::Running);
}

// Records form posts and answers each with 200.
class ReportCollector : public QObject {
public:
    ReportCollector() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end).toLower();
                    const qsizetype at = head.indexOf("content-length:");
                    const qsizetype length =
                        at < 0 ? 0
                               : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15)
                                     .trimmed()
                                     .toLongLong();
                    if (buffer->size() < end + 4 + length)
                        return;
                    requests.append(*buffer);
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/bugreporter/report.php")
            .arg(m_server.serverPort());
    }
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
};

QMap<QString, QString> formFields(const QByteArray& body) {
    QMap<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        fields.insert(QString::fromUtf8(pair.left(eq)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
    }
    return fields;
}

TEST(RunningApp, unhandledNullObjectErrorPostsOneReportAndEnds) {
    TestFolders folders;
    writeSettings(folders, QString());
    ReportCollector collector;
    ASSERT_TRUE(collector.listen());
    SkelvaneProcess app(folders);
    app.environment().insert(QStringLiteral("SKELVANE_CRASH_REPORT_URL"), collector.url());
    ASSERT_TRUE(app.start());

    app.launch({QStringLiteral("--test-unhandled-error")});
    ASSERT_TRUE(app.waitForExit(40000));
    EXPECT_NE(app.process().exitStatus() == QProcess::NormalExit ? app.process().exitCode() : -1,
              0);
    ASSERT_EQ(collector.requests.size(), 1);

    const QByteArray request = collector.requests.first();
    EXPECT_TRUE(request.startsWith("POST /bugreporter/report.php HTTP/1.1\r\n"))
        << request.left(200).constData();
    EXPECT_TRUE(request.toLower().contains("content-type: application/x-www-form-urlencoded\r\n"));
    const QMap<QString, QString> fields = formFields(request.mid(request.indexOf("\r\n\r\n") + 4));
    ASSERT_EQ(fields.keys(),
              (QStringList{QStringLiteral("report"), QStringLiteral("reportPlain")}));
    const QString plain = fields.value(QStringLiteral("reportPlain"));
    const QStringList lines = plain.split(u'\n');
    ASSERT_GE(lines.size(), 10) << plain.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("App: skelvane"));
    EXPECT_EQ(lines[1], QStringLiteral("Version: " SKELVANE_VERSION));
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("NilObjectException"));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[5], QStringLiteral("NilObjectError"));
    EXPECT_EQ(lines[6], QString());
    EXPECT_TRUE(plain.contains(QStringLiteral("Linux "))); // uname -a
    EXPECT_TRUE(plain.endsWith(u'\n'));
    QString html = plain;
    html.replace(u'\n', QStringLiteral("<br>"));
    EXPECT_EQ(fields.value(QStringLiteral("report")),
              QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>"));
}

// A build that names no report address keeps the report on this machine and says where at the
// next start.
TEST(RunningApp, unhandledErrorWithoutAReportAddressIsKeptAndToldAtTheNextStart) {
    TestFolders folders;
    writeSettings(folders, QString());
    {
        SkelvaneProcess app(folders);
        app.environment().insert(QStringLiteral("SKELVANE_CRASH_REPORT_URL"), QString());
        ASSERT_TRUE(app.start());
        app.launch({QStringLiteral("--test-unhandled-error")});
        ASSERT_TRUE(app.waitForExit(40000));
        EXPECT_TRUE(app.errorOutput().contains("skelvane: crash report saved in "))
            << app.errorOutput().constData();
    }
    const QDir reports(QDir(folders.supportFolder()).filePath(QStringLiteral("crash-reports")));
    const QStringList names = reports.entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
    ASSERT_EQ(names.size(), 1) << reports.path().toStdString();
    const QString report = reports.filePath(names.first());
    const QByteArray text = readAll(report);
    EXPECT_TRUE(text.startsWith("App: skelvane\nVersion: " SKELVANE_VERSION
                                "\n\nNilObjectException\n\n"
                                "NilObjectError\n\n"))
        << text.constData();

    SkelvaneProcess next(folders);
    ASSERT_TRUE(next.start());
    EXPECT_TRUE(next.waitForErrorOutput(
        "skelvane: Skelvane Quit Unexpectedly\n\nA report of the error was saved in:\n" +
        report.toUtf8() + '\n'))
        << next.errorOutput().constData();
}

// A crash by signal leaves a report too, and the program still ends by that signal.
TEST(RunningApp, crashBySignalIsKeptAndToldAtTheNextStart) {
    // No core file of the crash in the test's folder.
    rlimit noCore{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    TestFolders folders;
    writeSettings(folders, QString());
    const QDir reports(QDir(folders.supportFolder()).filePath(QStringLiteral("crash-reports")));
    QString report;
    {
        SkelvaneProcess app(folders);
        app.environment().insert(QStringLiteral("SKELVANE_CRASH_REPORT_URL"), QString());
        ASSERT_TRUE(app.start());
        ASSERT_EQ(::kill(pid_t(app.process().processId()), SIGSEGV), 0);
        ASSERT_TRUE(app.waitForExit(40000));
        EXPECT_EQ(app.process().exitStatus(), QProcess::CrashExit);
        // For a crash, QProcess gives the signal as the exit code.
        EXPECT_EQ(app.process().exitCode(), SIGSEGV);
        const QStringList names = reports.entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
        ASSERT_EQ(names.size(), 1) << app.errorOutput().constData();
        report = reports.filePath(names.first());
        EXPECT_TRUE(app.errorOutput().contains(
            QByteArray("skelvane: crash report saved in " + report.toUtf8() + '\n')))
            << app.errorOutput().constData();
    }
    const QByteArray text = readAll(report);
    EXPECT_TRUE(text.startsWith("App: skelvane\nVersion: " SKELVANE_VERSION "\n\nSIGSEGV"))
        << text.constData();
    EXPECT_TRUE(text.contains("\n\nSignal 11\n\n")) << text.constData();
    // backtrace_symbols_fd's frames: "binary(symbol+offset)[address]".
    EXPECT_TRUE(text.contains(")[0x")) << text.constData();

    SkelvaneProcess next(folders);
    ASSERT_TRUE(next.start());
    EXPECT_TRUE(next.waitForErrorOutput(
        "skelvane: Skelvane Quit Unexpectedly\n\nA report of the error was saved in:\n" +
        report.toUtf8() + '\n'))
        << next.errorOutput().constData();
}

// A free port below the ephemeral range, where no test's outgoing connection takes it meanwhile.
quint16 quietPort() {
    for (quint16 port = quint16(20000 + QCoreApplication::applicationPid() % 10000);; ++port) {
        QTcpServer probe;
        if (port < 32000 && probe.listen(QHostAddress::LocalHost, port))
            return port;
        if (port >= 32000)
            port = 20000;
    }
}

// Whether a socket listens on `port`, as the kernel lists them: a probe connection would race
// the test's own sockets.
bool listenedOn(quint16 port) {
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        for (const QByteArray& line : readAll(QString::fromLatin1(table)).split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // sl, local address, remote address, state ("0A": listening)
            if (fields.size() > 3 && fields[1].endsWith(local) && fields[3] == "0A")
                return true;
        }
    }
    return false;
}

// A box without a desktop is set up in the settings file: the running program takes a whole edit
// (here, the web service switched on) and leaves a half-written one alone.
TEST(RunningApp, settingsFileEditedWhileRunningIsTakenOnceWhole) {
    TestFolders folders;
    writeSettings(folders, QString());
    SkelvaneProcess app(folders);
    ASSERT_TRUE(app.start());
    // Past start-up, which may save the file itself.
    EXPECT_EQ(app.launch({}), 0);
    ASSERT_TRUE(app.waitForErrorOutput("settings window shown"));
    const quint16 port = quietPort();
    const QString path = QDir(folders.supportFolder()).filePath(QStringLiteral("skelPrfs.prf"));
    const auto write = [&path](const QByteArray& bytes, QIODevice::OpenMode mode) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | mode) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write("askPrinter:False\rshowNotifications:False\rWebService:True\r"
                      "WebService_Port:" +
                          QByteArray::number(port),
                      QIODevice::Truncate));
    spinFor(1500);
    EXPECT_FALSE(listenedOn(port)) << app.errorOutput().constData();

    ASSERT_TRUE(write("\r", QIODevice::Append));
    EXPECT_TRUE(spinUntil([&] { return listenedOn(port); }, 10000))
        << app.errorOutput().constData();
}

// A box without a desktop is set up from a shell: what "skelvane config" saves, the running
// program takes through its file watching, and the web service prints with the token it made.
TEST(RunningApp, webServiceSwitchedOnFromTheCommandLinePrintsWithTheNewToken) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::LabelQueue desk(QStringLiteral("AppConfigWeb"), unique("Config Web Desk"));
    ASSERT_TRUE(desk.ok());
    writeSettings(folders, desk.description());
    SkelvaneProcess app(folders);
    ASSERT_TRUE(app.start());
    // Past start-up, which may save the file itself.
    EXPECT_EQ(app.launch({}), 0);
    ASSERT_TRUE(app.waitForErrorOutput("settings window shown"));

    // The token first: once the service listens, the token it checks is the new one.
    QByteArray out;
    QByteArray errors;
    ASSERT_EQ(app.run({QStringLiteral("config"), QStringLiteral("new-token")}, &out, &errors), 0)
        << errors.constData();
    const QByteArray token = out.trimmed();
    ASSERT_EQ(token.size(), 22) << out.constData();
    const quint16 port = quietPort();
    ASSERT_EQ(app.run({QStringLiteral("config"), QStringLiteral("set"),
                       QStringLiteral("WebService_Port"), QString::number(port)},
                      &out, &errors),
              0)
        << errors.constData();
    ASSERT_EQ(app.run({QStringLiteral("config"), QStringLiteral("set"),
                       QStringLiteral("WebService"), QStringLiteral("True")},
                      &out, &errors),
              0)
        << errors.constData();
    EXPECT_TRUE(out.isEmpty() && errors.isEmpty()) << out.constData() << errors.constData();
    ASSERT_TRUE(spinUntil([&] { return listenedOn(port); }, 60000))
        << app.errorOutput().constData();

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/Print").arg(port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Auth-Token", token);
    const QJsonObject body{{QStringLiteral("Printer"), desk.description()},
                           {QStringLiteral("Data"), QString::fromUtf8(Label)},
                           {QStringLiteral("ContentType"), QStringLiteral("x-application/zpl")}};
    QNetworkReply* reply =
        network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(spinUntil([reply] { return reply->isFinished(); }, 60000));
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    EXPECT_EQ(QJsonDocument::fromJson(answer).object().value(QStringLiteral("Status")).toString(),
              QStringLiteral("Success"))
        << answer.constData() << app.errorOutput().constData();
    ASSERT_TRUE(desk.waitForJobs(1)) << app.errorOutput().constData();
    EXPECT_EQ(desk.job(0), Label);
    EXPECT_EQ(app.process().state(), QProcess::Running);
}

// A hand edit with line feeds for line ends is told at start, with its line and the mend, once;
// the command line says the same and leaves the file alone.
TEST(RunningApp, settingsFileOfLineFeedsIsToldAtStartAndByTheCommandLine) {
    TestFolders folders;
    const QByteArray edited = "askPrinter:False\nWebService:True\n";
    const QString path = folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"), edited);
    const QByteArray told =
        "skelvane: Could not read the settings file " + path.toUtf8() +
        ": line 1 ends with a line feed. Every line of the settings file ends with a carriage "
        "return (\\r): save the file with CR line ends.\n";
    SkelvaneProcess app(folders);
    ASSERT_TRUE(app.start());
    EXPECT_EQ(app.launch({}), 0);
    ASSERT_TRUE(app.waitForErrorOutput("settings window shown"));
    EXPECT_EQ(app.errorOutput().count(told), 1) << app.errorOutput().constData();

    QByteArray out;
    QByteArray errors;
    EXPECT_EQ(
        app.run({QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("WebService")},
                &out, &errors),
        1);
    EXPECT_TRUE(out.isEmpty()) << out.constData();
    EXPECT_TRUE(errors.startsWith(told)) << errors.constData();
    EXPECT_EQ(app.run({QStringLiteral("config"), QStringLiteral("set"),
                       QStringLiteral("askPrinter"), QStringLiteral("True")},
                      &out, &errors),
              1);
    EXPECT_TRUE(errors.startsWith(told)) << errors.constData();
    EXPECT_EQ(readAll(path), edited);
}

} // namespace
