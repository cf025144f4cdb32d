// SPDX-License-Identifier: GPL-3.0-or-later
// An lpr that hangs, as it does behind a wedged CUPS scheduler: the program goes on answering
// the web service and the tray while it waits, and the time limit ends the wait with the alert
// of any failed command.
#include "support/Rig.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"
#include "support/WebTestSupport.h"
#include "ui/StatusItem.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QMenu>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace WebTest;

namespace {

// Puts `folder` first on PATH for as long as it lives.
class PathFirst {
public:
    explicit PathFirst(const QString& folder) : m_old(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_old);
    }
    ~PathFirst() { qputenv("PATH", m_old); }
    PathFirst(const PathFirst&) = delete;
    PathFirst& operator=(const PathFirst&) = delete;

private:
    QByteArray m_old;
};

TEST(HangingLpr, webServiceAndTrayAnswerMeanwhileAndTheLimitEndsItWithTheAlert) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    const QString deskName =
        QStringLiteral("Hanging Desk ") + QString::number(QCoreApplication::applicationPid());
    Rig::LabelQueue desk(QStringLiteral("Hanging"), deskName);
    ASSERT_TRUE(desk.ok());
    ASSERT_TRUE(saveWebServiceSettings(folders.supportFolder(), QStringLiteral("hang-token"),
                                       {{QStringLiteral("SelectedPrinter"), deskName}}));
    TestApp app(folders.supportFolder());
    ASSERT_TRUE(app.startUntilReady());
    ASSERT_TRUE(app.app().webServer() && app.app().webServer()->isListening());
    const quint16 port = app.app().webServer()->serverPort();

    // lpr says it started, then sleeps for a minute.
    const QString started = QDir(folders.root()).filePath(QStringLiteral("lpr-started"));
    const QString lpr = folders.writeFile(QStringLiteral("tools/lpr"),
                                          "#!/bin/sh\necho $$ > '" + QFile::encodeName(started) +
                                              "'\nexec sleep 60\n");
    QFile::setPermissions(lpr, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const PathFirst path(QFileInfo(lpr).absolutePath());
    const int limitMs = 6000;
    app.realShell().setTimeout(limitMs);

    // The client asks from a thread of its own, as another program would: a test that asked from
    // the event thread could not ask while that thread waits.
    std::atomic<bool> answered = false;
    QByteArray reply;
    double replyMs = -1;
    std::thread client([&] {
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(started) && !deadline.hasExpired())
            QThread::msleep(5);
        QElapsedTimer clock;
        clock.start();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(limitMs * 2)) {
            socket.write("GET /ListPrinters HTTP/1.1\r\nHost: localhost\r\n\r\n");
            socket.waitForBytesWritten(limitMs * 2);
            while (socket.state() == QAbstractSocket::ConnectedState &&
                   socket.waitForReadyRead(limitMs * 2))
                reply += socket.readAll();
            reply += socket.readAll();
        }
        replyMs = double(clock.nsecsElapsed()) / 1e6;
        answered = true;
    });

    std::optional<DispatchResult> result;
    const QString label = folders.writeFile(QStringLiteral("label.zpl"), "^XA^FDhang^FS^XZ");
    app.queue().enqueue({FileItem(label), PrintOrigin::Dropped, std::nullopt,
                         [&result](const DispatchResult& done) { result = done; }});

    // While lpr hangs: the printer list comes back at once ...
    const bool inTime = spinUntil([&] { return answered.load(); }, limitMs * 4);
    client.join();
    ASSERT_TRUE(inTime);
    std::printf("ListPrinters answered in %.1f ms while lpr hung\n", replyMs);
    EXPECT_TRUE(bodyOf(reply).contains(deskName.toUtf8())) << reply.constData();
    // Several times the 100 ms a user would notice, for a loaded machine; a waiting event
    // thread would take the whole time limit.
    EXPECT_LT(replyMs, 500.0);

    // ... and the tray menu opens.
    StatusItem item(QStringLiteral("1"));
    item.menu()->popup(QPoint(10, 10));
    ASSERT_TRUE(spinUntil([&] { return item.menu()->isVisible(); }, 2000));
    item.menu()->hide();
    EXPECT_FALSE(result.has_value()) << "the dispatch ended before the checks above";
    EXPECT_TRUE(app.queue().isBusy());

    // The limit ends it as any failed command: the same alert, and nothing printed.
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }, limitMs + 10000));
    EXPECT_EQ(result->handedOver, 0);
    EXPECT_EQ(result->problems, QStringList{QStringLiteral("Error: -1\r\r")});
    EXPECT_EQ(app.alerts().take(), QStringList{QStringLiteral("Error: -1\r\r")});
    EXPECT_TRUE(QFile::exists(label));
    EXPECT_FALSE(app.queue().isBusy());
    EXPECT_EQ(desk.jobCount(), 0);
}

} // namespace
