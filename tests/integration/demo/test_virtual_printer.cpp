// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual printer as a status prober and CUPS's socket backend meet it on its raw port: it
// answers ~HS and ~HQES from its state the moment each is complete, never takes status requests
// for a job, keeps jobs waiting while it cannot print and prints them in order once ready, and
// logs every connection. The program's state file and log are driven as the demo drives them.
#include "PrinterListener.h"
#include "support/EventLoop.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace {

using VirtualPrinter::State;

// The replies of a ready printer with nothing waiting, and of one out of paper, byte for byte:
// ~HS, then ~HQES.
const QByteArray kReadyHostStatus("\x02"
                                  "030,0,0,1218,000,0,0,0,000,0,0,0\x03\r\n"
                                  "\x02"
                                  "000,0,0,0,1,2,0,0,00000000,1,000\x03\r\n"
                                  "\x02"
                                  "1234,0\x03\r\n");
const QByteArray kReadyErrorStatus("\x02\r\n"
                                   "  PRINTER STATUS\r\n"
                                   "   ERRORS:         0 00000000 00000000\r\n"
                                   "   WARNINGS:       0 00000000 00000000\r\n"
                                   "\x03");
const QByteArray kPaperOutHostStatus("\x02"
                                     "030,1,0,1218,000,0,0,0,000,0,0,0\x03\r\n"
                                     "\x02"
                                     "000,0,0,0,1,2,0,0,00000000,1,000\x03\r\n"
                                     "\x02"
                                     "1234,0\x03\r\n");
const QByteArray kPaperOutErrorStatus("\x02\r\n"
                                      "  PRINTER STATUS\r\n"
                                      "   ERRORS:         1 00000000 00000001\r\n"
                                      "   WARNINGS:       0 00000000 00000000\r\n"
                                      "\x03");

// A client of the raw port that keeps everything the printer says.
class Client {
public:
    explicit Client(quint16 port) {
        QObject::connect(&m_socket, &QTcpSocket::readyRead,
                         [this] { m_received += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool send(const QByteArray& bytes) {
        if (!spinUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }))
            return false;
        m_socket.write(bytes);
        return spinUntil([&] { return m_socket.bytesToWrite() == 0; });
    }
    // Runs until the printer has said `count` framed strings (each ends in <ETX>).
    bool waitForReplies(int count) {
        return spinUntil([&] { return m_received.count('\x03') >= count; });
    }
    // Ends the sending half, as a sender that has said everything; the printer reads the rest,
    // answers what it answers and closes. Returns all it said.
    QByteArray finish() {
        ::shutdown(int(m_socket.socketDescriptor()), SHUT_WR);
        spinUntil([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; });
        return m_received;
    }
    void close() { m_socket.disconnectFromHost(); }
    const QByteArray& received() const { return m_received; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// The comma-separated fields of the framed strings of a ~HS reply.
QList<QList<QByteArray>> hostStatusFields(const QByteArray& reply) {
    QList<QList<QByteArray>> strings;
    for (QByteArray frame : reply.split('\x03')) {
        const qsizetype stx = frame.indexOf('\x02');
        if (stx >= 0)
            strings.append(frame.mid(stx + 1).split(','));
    }
    return strings;
}

QStringList jobsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.prn")}, QDir::Files, QDir::Name);
}

TEST(VirtualPrinter, answersEachStatusRequestFromItsStateOnceComplete) {
    struct Case {
        State state;
        const char* paperOut;
        const char* paused;
        const char* headUp;
        const char* ribbonOut;
        const char* errors;
    };
    const Case cases[] = {
        {State::Ready, "0", "0", "0", "0", "0 00000000 00000000"},
        {State::PaperOut, "1", "0", "0", "0", "1 00000000 00000001"},
        {State::HeadOpen, "0", "0", "1", "0", "1 00000000 00000004"},
        {State::RibbonOut, "0", "0", "0", "1", "1 00000000 00000002"},
        {State::Paused, "0", "1", "0", "0", "0 00000000 00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VirtualPrinter::stateName(c.state).toStdString());
        PrinterListener printer;
        ASSERT_TRUE(printer.listen());
        printer.setState(c.state);
        Client client(printer.port());
        // ~HS is answered as soon as it is complete, ~HQES not before its last letter.
        ASSERT_TRUE(client.send("~HS~HQ"));
        ASSERT_TRUE(client.waitForReplies(3));
        ASSERT_TRUE(client.send("ES\r\n"));
        ASSERT_TRUE(client.waitForReplies(4));
        const QByteArray reply = client.received();
        const qsizetype split = reply.indexOf("\x03\r\n\x02\r\n") + 3;
        const QByteArray hostStatus = reply.left(split);
        const QByteArray errorStatus = reply.mid(split);

        const QList<QList<QByteArray>> fields = hostStatusFields(hostStatus);
        ASSERT_EQ(fields.size(), 3);
        ASSERT_EQ(fields[0].size(), 12);
        ASSERT_EQ(fields[1].size(), 11);
        EXPECT_EQ(fields[0][1], c.paperOut);
        EXPECT_EQ(fields[0][2], c.paused);
        EXPECT_EQ(fields[0][4], "000"); // formats in the buffer
        EXPECT_EQ(fields[1][2], c.headUp);
        EXPECT_EQ(fields[1][3], c.ribbonOut);
        EXPECT_EQ(fields[1][8], "00000000"); // labels remaining
        EXPECT_TRUE(errorStatus.contains(QByteArray(QByteArray("ERRORS:         ") + c.errors)))
            << errorStatus.toStdString();
        EXPECT_TRUE(errorStatus.contains("WARNINGS:       0 00000000 00000000"));
        if (c.state == State::Ready) {
            EXPECT_EQ(hostStatus, kReadyHostStatus);
            EXPECT_EQ(errorStatus, kReadyErrorStatus);
        } else if (c.state == State::PaperOut) {
            EXPECT_EQ(hostStatus, kPaperOutHostStatus);
            EXPECT_EQ(errorStatus, kPaperOutErrorStatus);
        }

        client.close();
        ASSERT_TRUE(spinUntil([&] { return printer.connections().size() == 1; }));
        EXPECT_EQ(printer.connections().first().kind, PrinterListener::ConnectionKind::Status);
        EXPECT_EQ(printer.jobCount(), 0);
        EXPECT_EQ(printer.waitingCount(), 0);
    }
}

TEST(VirtualPrinter, takesStatusRequestsAloneForNoJob) {
    using Kind = PrinterListener::ConnectionKind;
    struct Case {
        const char* name;
        QByteArray sent;
        bool answers; // false: a printer that never answers status
        int replies;  // framed strings said back
        Kind kind;
    };
    const QByteArray label("^XA^FO20,20^A0N,40,40^FDBox 1^FS^XZ\r\n");
    const Case cases[] = {
        {"host status", "~HS", true, 3, Kind::Status},
        {"error status", "~HQES", true, 1, Kind::Status},
        {"both at once", "~HS~HQES", true, 4, Kind::Status},
        {"both on lines of their own", "\r\n~HS\r\n~HQES\r\n", true, 4, Kind::Status},
        {"nothing at all", "", true, 0, Kind::Empty},
        {"a label", label, true, 0, Kind::Job},
        // Tilde commands act on arrival wherever they stand; the job is kept as it came.
        {"a label that asks too", label + "~HS", true, 3, Kind::Job},
        {"another query", "~HQHA", true, 0, Kind::Job},
        {"both, never answered", "~HS\r\n~HQES\r\n", false, 0, Kind::Status},
        {"a label that asks, never answered", label + "~HS", false, 0, Kind::Job},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterListener printer;
        ASSERT_TRUE(printer.listen());
        printer.setAnswersStatus(c.answers);
        Client client(printer.port());
        ASSERT_TRUE(client.send(c.sent));
        const QByteArray said = client.finish();
        EXPECT_EQ(said.count('\x03'), c.replies) << said.toStdString();
        ASSERT_EQ(printer.connections().size(), 1);
        EXPECT_EQ(printer.connections().first().kind, c.kind);
        EXPECT_EQ(printer.connections().first().bytes, c.sent.size());
        if (c.kind == Kind::Job) {
            ASSERT_EQ(printer.jobCount(), 1);
            EXPECT_EQ(printer.jobs().first(), c.sent);
        } else {
            EXPECT_EQ(printer.jobCount(), 0);
        }
    }
}

TEST(VirtualPrinter, keepsJobsWaitingWhileItCannotPrintAndPrintsThemInOrderWhenReady) {
    TestFolders folders;
    const QString printed = QDir(folders.root()).filePath(QStringLiteral("printed"));
    const QString waiting = QDir(printed).filePath(QStringLiteral("waiting"));
    PrinterListener printer;
    ASSERT_TRUE(printer.listen());
    printer.setJobFolder(printed, QStringLiteral("Desk"));
    QStringList printedPaths;
    QObject::connect(&printer, &PrinterListener::jobReceived,
                     [&](const QByteArray&, const QString& path) { printedPaths.append(path); });
    printer.setState(State::PaperOut);

    const QList<QByteArray> sent{"^XA^FDfirst^FS^PQ3^XZ\r\n",
                                 "^XA^FDsecond^FS^XZ^XA^FDthird^FS^XZ\r\n"};
    for (const QByteArray& job : sent) {
        const int before = printer.waitingCount();
        Client client(printer.port());
        ASSERT_TRUE(client.send(job));
        client.close();
        ASSERT_TRUE(spinUntil([&] { return printer.waitingCount() == before + 1; }));
    }
    EXPECT_EQ(printer.jobCount(), 0);
    EXPECT_TRUE(jobsIn(printed).isEmpty());
    ASSERT_EQ(jobsIn(waiting).size(), 2);
    EXPECT_EQ(readAll(QDir(waiting).filePath(jobsIn(waiting).at(0))), sent[0]);
    EXPECT_EQ(readAll(QDir(waiting).filePath(jobsIn(waiting).at(1))), sent[1]);

    // What waits shows in ~HS: three formats, five labels (one asks for three copies).
    Client asking(printer.port());
    ASSERT_TRUE(asking.send("~HS"));
    ASSERT_TRUE(asking.waitForReplies(3));
    const QList<QList<QByteArray>> fields = hostStatusFields(asking.received());
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0][1], "1");
    EXPECT_EQ(fields[0][4], "003");
    EXPECT_EQ(fields[1][8], "00000005");
    asking.close();

    // Another problem keeps them; ready prints them, oldest first, out of the waiting folder.
    printer.setState(State::HeadOpen);
    EXPECT_EQ(printer.waitingCount(), 2);
    printer.setState(State::Ready);
    EXPECT_EQ(printer.waitingCount(), 0);
    EXPECT_EQ(printer.jobs(), sent);
    EXPECT_TRUE(jobsIn(waiting).isEmpty());
    ASSERT_EQ(jobsIn(printed).size(), 2);
    ASSERT_EQ(printedPaths.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(printedPaths[i], QDir(printed).filePath(jobsIn(printed).at(i)));
        EXPECT_EQ(readAll(printedPaths[i]), sent[i]);
    }

    // Ready, a job prints at once.
    Client next(printer.port());
    ASSERT_TRUE(next.send("^XA^FDfourth^FS^XZ"));
    next.close();
    ASSERT_TRUE(spinUntil([&] { return printer.jobCount() == 3; }));
    EXPECT_EQ(jobsIn(printed).size(), 3);
}

// The program as the demo starts it: its state changed through its state file while it runs, and
// a log line per connection.
TEST(VirtualPrinter, programFollowsItsStateFileAndLogsEachConnection) {
    TestFolders folders;
    const QString root = folders.root();
    const QString stateFile = root + QStringLiteral("/state/Desk");
    const QString logFile = root + QStringLiteral("/connections.log");
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(SKELVANE_BINARY_DIR "/skelvane-virtual-printer"),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--folder"),
                   root + QStringLiteral("/printed"), QStringLiteral("--label"),
                   QStringLiteral("Desk"), QStringLiteral("--state"), QStringLiteral("paper-out"),
                   QStringLiteral("--state-file"), stateFile, QStringLiteral("--log"), logFile});
    QByteArray output;
    const auto said = [&](const QByteArray& text) {
        return spinUntil([&] {
            output += program.readAllStandardOutput();
            return output.contains(text);
        });
    };
    ASSERT_TRUE(said("\n")) << output.toStdString();
    const quint16 port = output.left(output.indexOf('\n')).toUShort();
    ASSERT_NE(port, 0);

    const auto askFlags = [&] {
        Client client(port);
        if (!client.send("~HS~HQES") || !client.waitForReplies(4))
            return QByteArray("no reply");
        client.close();
        const QList<QList<QByteArray>> fields = hostStatusFields(client.received());
        return fields.size() < 2 ? QByteArray("garbled")
                                 : fields[0][1] + fields[0][2] + fields[1][2] + fields[1][3];
    };
    const auto logLines = [&] { return readAll(logFile).split('\n').count() - 1; };
    // paper-out, paused, head up, ribbon out
    EXPECT_EQ(askFlags(), "1000");
    ASSERT_TRUE(spinUntil([&] { return logLines() == 1; }));

    const QByteArray job("^XA^FDwaits^FS^XZ\r\n");
    Client sender(port);
    ASSERT_TRUE(sender.send(job));
    sender.close();
    ASSERT_TRUE(said("Desk: waiting (paper-out): job of 19 bytes, kept as " + root.toUtf8() +
                     "/printed/waiting/"))
        << output.toStdString();

    // Replaced as the demo's command replaces it: the waiting job prints.
    folders.writeFile(QStringLiteral("state/Desk.new"), "ready\n");
    ASSERT_TRUE(QFile::rename(stateFile + QStringLiteral(".new"), stateFile));
    ASSERT_TRUE(
        said("Desk: now ready\nDesk: job of 19 bytes, kept as " + root.toUtf8() + "/printed/"))
        << output.toStdString();
    EXPECT_EQ(askFlags(), "0000");
    ASSERT_TRUE(spinUntil([&] { return logLines() == 3; }));
    // Rewritten in place, as an editor might.
    folders.writeFile(QStringLiteral("state/Desk"), "head-open\n");
    ASSERT_TRUE(said("Desk: now head-open\n")) << output.toStdString();
    EXPECT_EQ(askFlags(), "0010");
    ASSERT_TRUE(spinUntil([&] { return logLines() == 4; }));
    program.kill();
    program.waitForFinished();

    // "OPENED CLOSED KIND BYTES" per connection, in the order they ended.
    const QList<QByteArray> lines = readAll(logFile).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    const QList<QByteArray> kinds{"status", "job", "status", "status"};
    const QList<qint64> sizes{8, job.size(), 8, 8};
    QDateTime lastClosed;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QList<QByteArray> fields = lines[i].split(' ');
        ASSERT_EQ(fields.size(), 4);
        const QDateTime opened =
            QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs);
        const QDateTime closed =
            QDateTime::fromString(QString::fromLatin1(fields[1]), Qt::ISODateWithMs);
        ASSERT_TRUE(opened.isValid() && closed.isValid());
        EXPECT_LE(opened, closed);
        // One client after the other: none of these connections overlap.
        if (lastClosed.isValid()) {
            EXPECT_LE(lastClosed, opened);
        }
        lastClosed = closed;
        EXPECT_EQ(fields[2], kinds[i]);
        EXPECT_EQ(fields[3].toLongLong(), sizes[i]);
    }
}

} // namespace
