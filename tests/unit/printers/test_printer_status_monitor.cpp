// SPDX-License-Identifier: GPL-3.0-or-later
// Asking printers how they stand: the probe against a raw port played by a local server and
// against ipptool on a fake shell, and when the monitor asks, on a manual clock.
#include "printers/CupsJobs.h"
#include "printers/PrinterCatalog.h"
#include "printers/PrinterStatusMonitor.h"
#include "printers/PrinterStatusProbe.h"
#include "support/CatalogLoading.h"
#include "support/EventLoop.h"
#include "support/FakeCupsQueues.h"
#include "support/FakeShellRunner.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using State = PrinterCondition::State;

// A ZPL printer's raw port: counts connections and answers the status requests of each with
// `reply`, then closes when told to. A silent port takes the requests and says nothing.
class RawPort final : public QObject {
public:
    RawPort() {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    ++closed;
                    socket->deleteLater();
                });
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    const QByteArray got = socket->readAll();
                    received += got;
                    if (!got.contains("~HQES"))
                        return;
                    socket->write(reply);
                    if (closeAfterReply)
                        socket->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

    QByteArray reply;
    bool closeAfterReply = false;
    int connections = 0;
    int closed = 0;
    QByteArray received;

private:
    QTcpServer m_server;
};

QByteArray frames(std::initializer_list<const char*> blocks) {
    QByteArray bytes;
    for (const char* block : blocks)
        bytes += '\x02' + QByteArray(block) + "\x03\r\n";
    return bytes;
}

const QByteArray ReadyReply =
    frames({"030,0,0,1245,000,0,0,0,000,0,0,0", "000,0,0,0,1,2,6,0,00000007,1,000", "1234,0",
            "\r\nPRINTER STATUS\r\n ERRORS: 0 00000000 00000000\r\n"
            " WARNINGS: 0 00000000 00000000\r\n"});
const QByteArray PaperOutReply =
    frames({"030,1,0,1245,000,0,0,0,000,0,0,0", "000,0,0,0,1,2,6,0,00000007,1,000", "1234,0",
            "\r\nPRINTER STATUS\r\n ERRORS: 1 00000000 00000001\r\n"
            " WARNINGS: 0 00000000 00000000\r\n"});

// A ZPL queue on the project's driver whose device is the raw port, and a probe that asks it.
struct Probing {
    Probing() {
        FakeCupsQueues::installPpd(folders.driverFolder(), QStringLiteral("Shipping Desk 4"));
        printer = std::make_shared<PrinterInfo>(
            QStringLiteral("Desk_4"), QStringLiteral("Shipping Desk 4"), QStringLiteral("203dpi"),
            true,
            QDir(folders.driverFolder())
                .filePath(Ppd::fileName(QStringLiteral("Shipping Desk 4"))));
        deviceIs(QStringLiteral("socket://127.0.0.1:%1").arg(port.port()));
    }
    void deviceIs(const QString& uri) {
        shell.answer(QStringLiteral("lpstat -v Desk_4"),
                     QStringLiteral("device for Desk_4: ") + uri);
    }
    // Asks the printer and waits for the answer.
    std::optional<PrinterCondition> ask(const PrinterRef& which) {
        std::optional<PrinterCondition> answer;
        probe.ask(which, [&answer](const PrinterCondition& c) { answer = c; });
        if (!spinUntil([&answer] { return answer.has_value(); }))
            ADD_FAILURE() << "no answer";
        return answer;
    }

    TestFolders folders;
    FakeShellRunner shell;
    RawPort port;
    PrinterStatusProbe probe{shell, folders.root()};
    PrinterRef printer;
};

TEST(PrinterStatusProbe, asksAZplPrinterOnItsRawPortAndClosesOnceAnswered) {
    Probing p;
    p.port.reply = PaperOutReply;
    const auto answer = p.ask(p.printer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->state, State::PaperOut);
    EXPECT_EQ(answer->labelsRemaining, 7);
    EXPECT_EQ(p.port.received, QByteArray("~HS~HQES"));
    // Both replies were whole: the probe closed without waiting for its time-out.
    EXPECT_TRUE(spinUntil([&p] { return p.port.closed == 1; }));
    // The device is read once; later asks go straight to the printer.
    EXPECT_EQ(p.shell.takeCommandLines(), QStringList{QStringLiteral("lpstat -v Desk_4")});
    p.port.reply = ReadyReply;
    EXPECT_EQ(p.ask(p.printer)->state, State::Ready);
    EXPECT_TRUE(p.shell.commands().isEmpty());
    EXPECT_EQ(p.port.connections, 2);
}

// A printer that is silent, closes half-way, talks without end or is not there.
struct PortCase {
    const char* name;
    QByteArray reply;
    bool closeAfterReply;
    int timeoutMs;
    bool listening;
    State state;
};
void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.name;
}
class ProbePort : public ::testing::TestWithParam<PortCase> {};
TEST_P(ProbePort, givesWhatCameOrUnknown) {
    const PortCase& c = GetParam();
    Probing p;
    p.port.reply = c.reply;
    p.port.closeAfterReply = c.closeAfterReply;
    p.probe.setTimeout(c.timeoutMs);
    if (!c.listening)
        p.deviceIs(QStringLiteral("socket://127.0.0.1:1"));
    const auto answer = p.ask(p.printer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->state, c.state);
}
INSTANTIATE_TEST_SUITE_P(
    Ports, ProbePort,
    ::testing::Values(
        PortCase{"silent", QByteArray(), false, 200, true, State::Unknown},
        PortCase{"closesAfterPart", PaperOutReply.left(40), true, 60'000, true, State::PaperOut},
        PortCase{"closesWithoutAWord", QByteArray(), true, 60'000, true, State::Unknown},
        // Far more than a status reply: read no further than the bound, long before the time-out.
        PortCase{"talksWithoutEnd", QByteArray(4 * 1024 * 1024, '\x02'), false, 60'000, true,
                 State::Unknown},
        PortCase{"nobodyThere", QByteArray(), false, 60'000, false, State::Unknown}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// EPL, TSPL and DPL queues, queues whose driver is not known, and devices other than socket://
// are never sent ZPL: CUPS is asked with ipptool.
TEST(PrinterStatusProbe, asksCupsForQueuesNotKnownToSpeakZplOnARawPort) {
    Probing p;
    const QString request = QDir(p.folders.root()).filePath(QStringLiteral("printer-state.test"));
    const QString ipptool = QStringLiteral("ipptool -c -T 5 %1 %2")
                                .arg(CupsJobs::queueUri(QStringLiteral("Desk_4")), request);
    p.shell.answer(ipptool, QStringLiteral("printer-state,printer-state-reasons\n"
                                           "idle,media-empty-error\n"));
    const auto noPpd =
        std::make_shared<PrinterInfo>(QStringLiteral("Desk_4"), QStringLiteral("Shipping Desk 4"),
                                      QStringLiteral("203dpi"), true, std::nullopt);
    EXPECT_EQ(p.ask(noPpd)->state, State::PaperOut);
    EXPECT_EQ(p.shell.commands(),
              (QList<QStringList>{
                  {QStringLiteral("lpstat"), QStringLiteral("-v"), QStringLiteral("Desk_4")},
                  {QStringLiteral("ipptool"), QStringLiteral("-c"), QStringLiteral("-T"),
                   QStringLiteral("5"), CupsJobs::queueUri(QStringLiteral("Desk_4")), request}}));
    EXPECT_TRUE(QFile::exists(request));

    p.probe.forget();
    p.deviceIs(QStringLiteral("usb://Maker/Label?serial=1"));
    EXPECT_EQ(p.ask(p.printer)->state, State::PaperOut);
    EXPECT_EQ(p.port.connections, 0);
    // CUPS cannot be asked: unknown, and nobody is told.
    p.shell.answer(ipptool, QString(), false);
    EXPECT_EQ(p.ask(p.printer)->state, State::Unknown);
}

// A monitor over two queues, one on the label driver ("Desk_4") and one not ("Office"), on a
// fake shell whose ipptool answers with `cupsSays`.
class Monitor : public ::testing::Test {
protected:
    Monitor() {
        queues.add(QStringLiteral("Desk_4"), QStringLiteral("Shipping Desk 4"));
        queues.add(QStringLiteral("Office"), QStringLiteral("Office Laser"),
                   FakeCupsQueues::Driver::Other);
        loadPrinters(catalog);
        shell.takeCommandLines();
        shell.answer(QStringLiteral("lpstat -v Desk_4"),
                     QStringLiteral("device for Desk_4: usb://Maker/Label"));
        cupsSays("idle,none");
        QObject::connect(&monitor, &PrinterStatusMonitor::conditionChanged,
                         [this](const QString& queue, const PrinterCondition& c) {
                             changes.append(queue + QLatin1Char(' ') + c.stateName());
                         });
    }
    void cupsSays(const char* row) {
        shell.answer(QStringLiteral("ipptool -c -T 5 %1 %2")
                         .arg(CupsJobs::queueUri(QStringLiteral("Desk_4")),
                              QDir(folders.root()).filePath(QStringLiteral("printer-state.test"))),
                     QStringLiteral("printer-state,printer-state-reasons\n") + QLatin1String(row) +
                         QLatin1Char('\n'));
    }
    // How many times CUPS was asked about a printer's state since the last call.
    int asks() {
        const QStringList lines = shell.takeCommandLines();
        return int(std::count_if(lines.cbegin(), lines.cend(), [](const QString& line) {
            return line.startsWith(QLatin1String("ipptool"));
        }));
    }
    void jobs(QList<QueueJob> list) { monitor.setJobs(list); }
    // Runs the event loop until the ask under way is answered.
    void settle() {
        EXPECT_TRUE(spinUntil([this] { return !monitor.isAsking(Desk); }));
    }

    const QString Desk = QStringLiteral("Desk_4");
    TestFolders folders;
    FakeShellRunner shell;
    FakeCupsQueues queues{shell};
    PrinterCatalog catalog{shell};
    ManualClock clock;
    PrinterStatusMonitor monitor{shell, catalog, clock, folders.root()};
    QStringList changes;
};

using Phase = QueueJob::Phase;

TEST_F(Monitor, idleAsksNothingAndRunsNoTimer) {
    jobs({});
    clock.advanceMs(60'000);
    monitor.tick();
    EXPECT_EQ(asks(), 0);
    EXPECT_FALSE(monitor.isTicking());
    EXPECT_EQ(monitor.condition(Desk), PrinterCondition());
    // Jobs that ended long ago change nothing.
    jobs({{1, Desk, Phase::Ended}, {2, Desk, Phase::Ended}});
    monitor.tick();
    EXPECT_EQ(asks(), 0);
    EXPECT_FALSE(monitor.isTicking());
}

TEST_F(Monitor, asksRightAfterEachJobCompletesThenRestsAgain) {
    jobs({{1, Desk, Phase::Sending}});
    EXPECT_EQ(asks(), 0); // the queue's device is not known yet: it may be the printer's port
    EXPECT_FALSE(monitor.isTicking());
    cupsSays("idle,media-empty-error");
    jobs({{1, Desk, Phase::Completed}});
    settle();
    EXPECT_EQ(asks(), 1);
    EXPECT_EQ(monitor.condition(Desk).state, State::PaperOut);
    EXPECT_EQ(changes, QStringList{QStringLiteral("Desk_4 paper-out")});
    // Told again of the same completed job: no second ask. A second job: asked at once, even
    // within 5 s.
    jobs({{1, Desk, Phase::Completed}});
    EXPECT_EQ(asks(), 0);
    cupsSays("idle,none");
    jobs({{1, Desk, Phase::Completed}, {2, Desk, Phase::Completed}});
    settle();
    EXPECT_EQ(asks(), 1);
    EXPECT_EQ(changes.constLast(), QStringLiteral("Desk_4 ready"));
    EXPECT_FALSE(monitor.isTicking());
}

// While a job waits or a problem shows, the printer is asked every 5 s; once neither holds, no
// more.
TEST_F(Monitor, asksEveryFiveSecondsWhileAJobWaitsOrAProblemShows) {
    jobs({{1, Desk, Phase::Waiting}});
    settle();
    EXPECT_EQ(asks(), 1);
    EXPECT_TRUE(monitor.isTicking());
    clock.advanceMs(4999);
    monitor.tick();
    EXPECT_EQ(asks(), 0);
    cupsSays("stopped,paused");
    clock.advanceMs(1);
    monitor.tick();
    settle();
    EXPECT_EQ(asks(), 1);
    EXPECT_EQ(monitor.condition(Desk).state, State::Paused);
    // The job is gone, the problem stays: still asked.
    jobs({{1, Desk, Phase::Ended}});
    EXPECT_TRUE(monitor.isTicking());
    clock.advanceMs(5000);
    cupsSays("idle,none");
    monitor.tick();
    settle();
    EXPECT_EQ(asks(), 1);
    EXPECT_EQ(monitor.condition(Desk).state, State::Ready);
    EXPECT_FALSE(monitor.isTicking());
    clock.advanceMs(5000);
    monitor.tick();
    EXPECT_EQ(asks(), 0);
    EXPECT_EQ(changes, QStringList({QStringLiteral("Desk_4 ready"), QStringLiteral("Desk_4 paused"),
                                    QStringLiteral("Desk_4 ready")}));
}

TEST_F(Monitor, checkAllAsksEachOfOurPrintersAtMostOncePerFiveSeconds) {
    monitor.checkAll();
    settle();
    // "Office" is not on the label driver.
    EXPECT_EQ(asks(), 1);
    EXPECT_EQ(monitor.condition(QStringLiteral("Office")), PrinterCondition());
    monitor.checkAll();
    clock.advanceMs(4000);
    monitor.checkAll();
    EXPECT_EQ(asks(), 0);
    clock.advanceMs(1000);
    monitor.checkAll();
    settle();
    EXPECT_EQ(asks(), 1);
    EXPECT_FALSE(monitor.isTicking());
}

TEST_F(Monitor, checkAsksWhenAllowedElseAnswersWithTheLastKnown) {
    cupsSays("idle,cover-open-error");
    QStringList answers;
    const auto record = [&answers](const PrinterCondition& c) { answers.append(c.stateName()); };
    monitor.check(Desk, nullptr, record);
    EXPECT_TRUE(answers.isEmpty()); // never before check() returns
    ASSERT_TRUE(spinUntil([&answers] { return answers.size() == 1; }));
    EXPECT_EQ(asks(), 1);
    // Within 5 s: the last known, without asking.
    cupsSays("idle,none");
    monitor.check(Desk, nullptr, record);
    ASSERT_TRUE(spinUntil([&answers] { return answers.size() == 2; }));
    EXPECT_EQ(asks(), 0);
    // Not one of ours, or not a queue at all: unknown.
    monitor.check(QStringLiteral("Office"), nullptr, record);
    monitor.check(QStringLiteral("Nowhere"), nullptr, record);
    ASSERT_TRUE(spinUntil([&answers] { return answers.size() == 4; }));
    EXPECT_EQ(answers, QStringList({QStringLiteral("head-open"), QStringLiteral("head-open"),
                                    QStringLiteral("unknown"), QStringLiteral("unknown")}));
    // A caller that is gone is not called.
    clock.advanceMs(5000);
    auto context = std::make_unique<QObject>();
    bool called = false;
    monitor.check(Desk, context.get(), [&called](const PrinterCondition&) { called = true; });
    context.reset();
    settle();
    EXPECT_EQ(asks(), 1);
    EXPECT_FALSE(called);
}

// Many printers take one connection at a time: while CUPS sends a job of ours to a ZPL printer on
// its raw port, nothing else connects to it; the ask waits until the job has left.
TEST_F(Monitor, neverConnectsWhileCupsSendsAJobOfOursToThePrinter) {
    RawPort port;
    port.reply = ReadyReply;
    FakeCupsQueues::installPpd(folders.driverFolder(), QStringLiteral("Shipping Desk 4"));
    loadPrinters(catalog);
    shell.answer(QStringLiteral("lpstat -v Desk_4"),
                 QStringLiteral("device for Desk_4: socket://127.0.0.1:%1").arg(port.port()));
    monitor.checkAll();
    settle();
    EXPECT_EQ(monitor.condition(Desk).state, State::Ready);
    EXPECT_EQ(port.connections, 1);

    jobs({{1, Desk, Phase::Sending}, {2, Desk, Phase::Waiting}});
    clock.advanceMs(5000);
    monitor.tick();
    monitor.checkAll();
    EXPECT_FALSE(monitor.isAsking(Desk));
    // A check meanwhile is answered by the ask that follows the jobs.
    std::optional<PrinterCondition> answer;
    port.reply = PaperOutReply;
    monitor.check(Desk, nullptr, [&answer](const PrinterCondition& c) { answer = c; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.has_value());

    // The job has left: the ask its completion brought follows at once.
    jobs({{1, Desk, Phase::Completed}, {2, Desk, Phase::Sending}});
    EXPECT_FALSE(monitor.isAsking(Desk));
    jobs({{1, Desk, Phase::Completed}, {2, Desk, Phase::Completed}});
    EXPECT_TRUE(monitor.isAsking(Desk));
    settle();
    EXPECT_EQ(monitor.condition(Desk).state, State::PaperOut);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->state, State::PaperOut);
    // Connections are taken in order: none was opened while the jobs were sent.
    EXPECT_EQ(port.connections, 2);

    // A job that stays in CUPS's hands long: the check is answered with what is known.
    answer.reset();
    jobs({{3, Desk, Phase::Sending}});
    monitor.check(Desk, nullptr, [&answer](const PrinterCondition& c) { answer = c; });
    EXPECT_TRUE(monitor.isTicking());
    clock.advanceMs(PrinterStatusMonitor::SendingWaitMs - 1);
    monitor.tick();
    EXPECT_FALSE(answer.has_value());
    clock.advanceMs(1);
    monitor.tick();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->state, State::PaperOut);
    EXPECT_EQ(port.connections, 2);
}

} // namespace
