// SPDX-License-Identifier: GPL-3.0-or-later
// The transport alone: framing, limits and connection handling, with a handler that prints
// nothing; then the web service as the application runs it.
#include "support/WebTestSupport.h"

#include "support/TestApp.h"
#include "support/TestFolders.h"
#include "web/HttpServer.h"
#include "web/ListenFailure.h"

#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace WebTest;

namespace {

// Answers every request with `reply` (or holds it when `hold` is set) and keeps what it got.
class RecordingHandler final : public HttpRequestHandler {
public:
    // The request is kept before it is answered, so a test can inspect it afterwards. With hold
    // set, the respond callback is stored instead of called, and that connection stays open until
    // a test calls it.
    void handle(const HttpRequest& request, HttpRespond respond) override {
        requests.append(request);
        if (hold)
            held.append(std::move(respond));
        else
            respond(reply);
    }
    QList<HttpRequest> requests;
    // Stored callbacks. Calling one later sends its argument as the reply body.
    QList<HttpRespond> held;
    // 8 bytes, which is why the fixed frame below expects Content-Length: 8.
    QByteArray reply = "{\"ok\":1}";
    bool hold = false;
};

// Keeps what Qt logs as a warning or worse while it exists.
class WarningLog {
public:
    // Swaps in record as Qt's process-wide message handler and restores the previous one on
    // destruction. The list is static because the handler is a plain function, so the constructor
    // clears it for a fresh start.
    WarningLog() : m_previous(qInstallMessageHandler(&WarningLog::record)) { s_messages.clear(); }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    // Debug and info messages are dropped; warnings and worse are kept. None are passed on to the
    // previous handler while the log exists.
    static void record(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_messages.append(message);
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

// The suite carries the name of the class under test, which is ::HttpServer in here.
class HttpServer : public ::testing::Test {
protected:
    // The handler's ownership moves into the server, and the raw pointer stays valid only while
    // server lives. The failure signal is connected before listen so nothing is missed. Port 0
    // lets the system pick a free port, and serverPort then reads the real one. A failed ASSERT
    // here returns only from start, not from the test.
    void start(const ::HttpServer::Limits& limits = ::HttpServer::Limits()) {
        auto recording = std::make_unique<RecordingHandler>();
        handler = recording.get();
        server = std::make_unique<::HttpServer>(std::move(recording), limits);
        QObject::connect(server.get(), &::HttpServer::listenFailed,
                         [this](int socketError) { listenFailures.append(socketError); });
        server->setPort(0);
        ASSERT_TRUE(server->listen());
        port = server->serverPort();
    }
    // The server is destroyed first, ending its connections. After that no listen failure may have
    // been announced during the test, and handler is left dangling.
    void TearDown() override {
        server.reset();
        EXPECT_EQ(listenFailures, QList<int>());
    }

    std::unique_ptr<::HttpServer> server;
    RecordingHandler* handler = nullptr;
    quint16 port = 0;
    QList<int> listenFailures;
};

// Beyond the status and CORS lines, the parsed request is checked. The leading slash is stripped
// from the path, and query parameters land in parameters. Header names land there too, lowercased
// ("Host" is read as "host").
TEST_F(HttpServer, requestGetsFixedFrameAndServerCloses) {
    start();
    const QByteArray reply = exchange(port, "GET /ListPrinters?a=1 HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(reply,
              QByteArray("HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\n"
                         "Access-Control-Allow-Headers: *\r\nContent-Type: application/json\r\n"
                         "Content-Length: 8\r\nConnection: close\r\n\r\n{\"ok\":1}"));
    ASSERT_EQ(handler->requests.size(), 1);
    EXPECT_EQ(handler->requests[0].type, QStringLiteral("GET"));
    EXPECT_EQ(handler->requests[0].path, QStringLiteral("ListPrinters"));
    EXPECT_EQ(handler->requests[0].parameters.value(u"a"), QStringLiteral("1"));
    EXPECT_EQ(handler->requests[0].parameters.value(u"host"), QStringLiteral("x"));
    // Connection: close is kept: the server drops the connection after replying.
    EXPECT_TRUE(spinUntil([this] { return server->connectionCount() == 0; }));
}

// The Content-Length name is split across writes with pauses. The body is {"a": (5 bytes) then
// "bcd"} (6 bytes), 11 in all, so nothing may be handled until the last write arrives.
TEST_F(HttpServer, bodyInThreeWritesWithPausesIsReadWhole) {
    start();
    RawClient client(port);
    ASSERT_TRUE(client.waitConnected());
    client.send("POST /Print HTTP/1.1\r\nContent-Le");
    spinFor(150);
    client.send("ngth: 11\r\n\r\n{\"a\":");
    spinFor(150);
    EXPECT_TRUE(handler->requests.isEmpty());
    client.send("\"bcd\"}");
    ASSERT_TRUE(client.waitClosed());
    ASSERT_EQ(handler->requests.size(), 1);
    EXPECT_EQ(handler->requests[0].body, QByteArray("{\"a\":\"bcd\"}"));
    EXPECT_EQ(client.body(), QByteArray("{\"ok\":1}"));
}

// One request per connection: the bytes after the first request are never parsed, so only one
// status line comes back.
TEST_F(HttpServer, secondRequestOnTheConnectionIsNeverRead) {
    start();
    const QByteArray reply = exchange(port, "GET /One HTTP/1.1\r\n\r\nGET /Two HTTP/1.1\r\n\r\n");
    EXPECT_EQ(reply.count("HTTP/1.1 200 OK"), 1);
    ASSERT_EQ(handler->requests.size(), 1);
    EXPECT_EQ(handler->requests[0].path, QStringLiteral("One"));
}

// The body has 13 characters, but ö and ß each take two bytes in UTF-8, so the length must be 15.
TEST_F(HttpServer, nonAsciiReplyContentLengthCountsBytes) {
    start();
    handler->reply = QStringLiteral("{\"n\":\"Größe\"}").toUtf8();
    const QByteArray reply = exchange(port, "GET / HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(reply.contains("Content-Length: 15\r\n")) << reply.constData();
    EXPECT_EQ(bodyOf(reply), handler->reply);
}

// A 4096-byte path against a 1024-byte header limit. The error travels as a JSON object in an
// ordinary reply body, and the handler never sees the request.
TEST_F(HttpServer, headerBlockOverLimitGivesErrorObjectAndNothingHandled) {
    ::HttpServer::Limits limits;
    limits.connection.frame.headerBytes = 1024;
    start(limits);
    const QByteArray reply = exchange(port, "GET /" + QByteArray(4096, 'a') + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(json(bodyOf(reply))[QStringLiteral("Status")].toString(), QStringLiteral("Error"));
    EXPECT_EQ(json(bodyOf(reply))[QStringLiteral("ErrorDescription")].toString(),
              QStringLiteral("Request Header Too Large"));
    EXPECT_TRUE(handler->requests.isEmpty());
}

// Refused from the Content-Length header alone, one byte over the limit, without waiting for body
// bytes that are never sent.
TEST_F(HttpServer, bodyOverLimitIsRefusedBeforeItArrives) {
    ::HttpServer::Limits limits;
    limits.connection.frame.bodyBytes = 100;
    start(limits);
    const QByteArray reply = exchange(port, "POST /Print HTTP/1.1\r\nContent-Length: 101\r\n\r\n");
    EXPECT_EQ(json(bodyOf(reply))[QStringLiteral("ErrorDescription")].toString(),
              QStringLiteral("Request Body Too Large"));
    EXPECT_TRUE(handler->requests.isEmpty());
}

// The request line arrives but the blank line ending the headers never does. After 300 ms the
// connection is closed with no reply and removed from the count.
TEST_F(HttpServer, incompleteRequestIsClosedWithoutReplyAfterTimeOut) {
    ::HttpServer::Limits limits;
    limits.connection.requestTimeoutMs = 300;
    start(limits);
    RawClient client(port);
    ASSERT_TRUE(client.waitConnected());
    client.send("GET /ListPrinters HTTP/1.1\r\n");
    ASSERT_TRUE(client.waitClosed());
    EXPECT_TRUE(client.received().isEmpty());
    EXPECT_TRUE(handler->requests.isEmpty());
    EXPECT_TRUE(spinUntil([this] { return server->connectionCount() == 0; }));
}

// While the first request waits on its stored callback, a second client is still answered. The
// first connection stays open until the callback runs, and then gets that body.
TEST_F(HttpServer, heldRequestLeavesOtherClientsAnswered) {
    start();
    handler->hold = true;
    RawClient first(port);
    ASSERT_TRUE(first.waitConnected());
    first.send("POST /Print HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(spinUntil([this] { return handler->held.size() == 1; }));

    handler->hold = false;
    EXPECT_EQ(bodyOf(exchange(port, "GET /ListPrinters HTTP/1.1\r\n\r\n")), handler->reply);
    EXPECT_FALSE(first.closed());

    handler->held[0]("{\"Status\":\"Success\"}");
    ASSERT_TRUE(first.waitClosed());
    EXPECT_EQ(first.body(), QByteArray("{\"Status\":\"Success\"}"));
}

// The client socket is destroyed inside the block while its request is held.
TEST_F(HttpServer, clientGoneWhileHandledDropsTheAnswerAndEndsTheConnection) {
    start();
    handler->hold = true;
    {
        RawClient client(port);
        ASSERT_TRUE(client.waitConnected());
        client.send("POST /Print HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(spinUntil([this] { return handler->held.size() == 1; }));
    }
    spinFor(100);
    // Still counted until the handler answers: work in progress stays within the limit.
    EXPECT_EQ(server->connectionCount(), 1);
    // Answered from the event loop, as a real handler does.
    QTimer::singleShot(0, [this] { handler->held[0]("{}"); });
    EXPECT_TRUE(spinUntil([this] { return server->connectionCount() == 0; }));
}

// Each client sends a request line without the blank line, so all three stay mid-request. The
// fourth is accepted by the system's listen queue but not taken by the server until a slot frees.
TEST_F(HttpServer, atConnectionLimitOfBusyClientsNextClientWaitsForAFreeSlot) {
    ::HttpServer::Limits limits;
    limits.maxConnections = 3;
    start(limits);
    // Each has begun a request, so none of them gives way to a newcomer.
    std::vector<std::unique_ptr<RawClient>> busy;
    for (int i = 0; i < 3; ++i) {
        busy.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(busy.back()->waitConnected());
        busy.back()->send("GET /ListPrinters HTTP/1.1\r\n");
    }
    // Waits until every partial request has left its client socket before counting connections on
    // the server.
    ASSERT_TRUE(spinUntil([&busy] {
        return std::all_of(busy.begin(), busy.end(),
                           [](const auto& client) { return client->socket().bytesToWrite() == 0; });
    }));
    ASSERT_TRUE(spinUntil([this] { return server->connectionCount() == 3; }));
    spinFor(50);

    RawClient waiting(port);
    ASSERT_TRUE(waiting.waitConnected()); // the listen queue takes it
    waiting.send("GET /ListPrinters HTTP/1.1\r\n\r\n");
    spinFor(200);
    EXPECT_EQ(server->connectionCount(), 3);
    EXPECT_TRUE(waiting.received().isEmpty());
    EXPECT_FALSE(busy.front()->closed());

    // Aborting one busy client frees a slot. The waiting client is then taken, and its
    // already-sent request is answered.
    busy.front()->socket().abort();
    ASSERT_TRUE(waiting.waitClosed());
    EXPECT_EQ(waiting.body(), handler->reply);
}

// Every way a connection ends runs its last steps once, while its socket is open: Qt has nothing
// to warn about.
TEST_F(HttpServer, connectionsEndWithoutWarnings) {
    ::HttpServer::Limits limits;
    limits.connection.frame.headerBytes = 1024;
    start(limits);
    const QByteArray requests[] = {
        "GET /ListPrinters HTTP/1.1\r\n\r\n",
        "POST /Print HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}",
        "GET /One HTTP/1.1\r\n\r\nGET /Two HTTP/1.1\r\n\r\n",
        "GET /" + QByteArray(4096, 'a') + " HTTP/1.1\r\n\r\n",
        "POST /Print HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n",
    };
    // Created after start, so only warnings from the exchanges below are counted.
    const WarningLog warnings;
    for (const QByteArray& request : requests)
        EXPECT_TRUE(exchange(port, request).startsWith("HTTP/1.1 200 OK\r\n"))
            << request.left(40).constData();
    EXPECT_TRUE(spinUntil([this] { return server->connectionCount() == 0; }));
    EXPECT_EQ(warnings.messages(), QStringList());
}

// The probe only checks that this host can bind the IPv6 loopback; the test is skipped otherwise.
// The server started by start() must then answer there on the same port.
TEST_F(HttpServer, ipv6LoopbackIsServedOnTheSamePort) {
    start();
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "no IPv6 loopback here";
    probe.close();
    EXPECT_EQ(bodyOf(exchange(port, "GET / HTTP/1.1\r\n\r\n", QHostAddress::LocalHostIPv6)),
              handler->reply);
}

// occupant holds a local port. A second server on that port fails to listen and is left not
// listening. It announces the failure once, as the AddressInUseError value.
TEST_F(HttpServer, portInUseAnnouncesTheSocketErrorCode) {
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    ::HttpServer busy(std::make_unique<RecordingHandler>());
    QList<int> failures;
    QObject::connect(&busy, &::HttpServer::listenFailed,
                     [&failures](int socketError) { failures.append(socketError); });
    busy.setPort(occupant.serverPort());
    EXPECT_FALSE(busy.listen());
    EXPECT_FALSE(busy.isListening());
    EXPECT_EQ(failures, QList<int>{int(QAbstractSocket::AddressInUseError)});
}

// ---- The web service of the application ----

class ApplicationWebService : public ::testing::Test {
protected:
    // Any alert a test expected must have been taken by that test; anything left over fails it.
    void TearDown() override { EXPECT_EQ(app.alerts().take(), QStringList()); }

    TestFolders folders;
    TestApp app{folders.supportFolder(), TestApp::Shell::Fake};
};

// A preflight OPTIONS adds an Allow-Methods line and comes back with an empty body, so
// Content-Length is 0.
TEST_F(ApplicationWebService, preflightGetsFixedFrameWithEmptyBody) {
    app.set(QStringLiteral("WebService_Port"), 0);
    app.app().startWebService();
    ASSERT_NE(app.app().webServer(), nullptr);
    const QByteArray reply = exchange(app.app().webServer()->serverPort(),
                                      "OPTIONS /Print HTTP/1.1\r\nOrigin: http://example.test\r\n"
                                      "Access-Control-Request-Method: POST\r\n"
                                      "Access-Control-Request-Headers: Auth-Token\r\n\r\n");
    EXPECT_EQ(reply, QByteArray("HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\n"
                                "Access-Control-Allow-Headers: *\r\n"
                                "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
                                "Content-Type: application/json\r\n"
                                "Content-Length: 0\r\nConnection: close\r\n\r\n"));
}

// A request carrying Access-Control-Request-Private-Network gets Allow-Private-Network, whatever
// its method. Only OPTIONS gets Allow-Methods. An Origin, a wrong Auth-Token or an unknown path
// add no fields.
TEST_F(ApplicationWebService, onlyPreflightsGetFieldsBeyondTheFixedOnes) {
    app.set(QStringLiteral("WebService_Port"), 0);
    app.app().startWebService();
    ASSERT_NE(app.app().webServer(), nullptr);
    const quint16 port = app.app().webServer()->serverPort();
    const QByteArray fixed = "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\n"
                             "Access-Control-Allow-Headers: *\r\n";
    const QByteArray rest = "Content-Type: application/json\r\nContent-Length: ";
    const QByteArray privateNetwork = "Access-Control-Request-Private-Network: true\r\n";
    const struct {
        QByteArray request;
        QByteArray fields; // between the fixed access-control lines and Content-Type
    } cases[] = {
        {"GET /ListPrinters HTTP/1.1\r\nOrigin: http://127.0.0.2:8080\r\n\r\n", ""},
        {"GET /SelectedPrinter HTTP/1.1\r\n\r\n", ""},
        {"POST /PaperSizes HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", ""},
        {"POST /Print HTTP/1.1\r\nAuth-Token: wrong\r\nContent-Length: 2\r\n\r\n{}", ""},
        {"GET /Nothing HTTP/1.1\r\n\r\n", ""},
        {"OPTIONS /Print HTTP/1.1\r\nAccess-Control-Request-Method: POST\r\n" + privateNetwork +
             "\r\n",
         "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
         "Access-Control-Allow-Private-Network: true\r\n"},
        {"GET /ListPrinters HTTP/1.1\r\n" + privateNetwork + "\r\n",
         "Access-Control-Allow-Private-Network: true\r\n"},
    };
    for (const auto& c : cases) {
        const QByteArray reply = exchange(port, c.request);
        EXPECT_TRUE(reply.startsWith(QByteArray(fixed + c.fields + rest)))
            << c.request.constData() << "\n--\n"
            << reply.constData();
    }
}

// Stopping a service that never started leaves no server object.
TEST_F(ApplicationWebService, stopAndStartKeepTheServerOnTheNewPort) {
    app.app().stopWebService(); // never started: nothing happens
    EXPECT_EQ(app.app().webServer(), nullptr);

    // Finds a free port and releases it, so the service can take that port next.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 firstPort = probe.serverPort();
    probe.close();
    app.set(QStringLiteral("WebService_Port"), firstPort);
    app.app().startWebService();
    ::HttpServer* server = app.app().webServer();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->serverPort(), firstPort);

    // After a stop the server object stays, but nothing listens, so an exchange on the old port
    // gets no bytes.
    app.app().stopWebService();
    EXPECT_FALSE(server->isListening());
    EXPECT_TRUE(exchange(firstPort, "GET /ListPrinters HTTP/1.1\r\n\r\n").isEmpty());

    app.set(QStringLiteral("WebService_Port"), 0);
    // Restart reuses the same server object and reads the port setting again. 0 there gives a
    // system-chosen port, different from the first.
    app.app().restartWebService();
    EXPECT_EQ(app.app().webServer(), server);
    EXPECT_TRUE(server->isListening());
    EXPECT_NE(server->serverPort(), firstPort);
    EXPECT_EQ(bodyOf(exchange(server->serverPort(), "GET /ListPrinters HTTP/1.1\r\n\r\n")),
              QByteArray("[]"));
}

// The server only announces the failure; the application tells the user in plain words.
TEST_F(ApplicationWebService, portInUseIsToldWithThePort) {
    // The server object is still created when listening fails. The alert names the occupied port.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    app.set(QStringLiteral("WebService_Port"), occupant.serverPort());
    app.app().startWebService();
    ASSERT_NE(app.app().webServer(), nullptr);
    EXPECT_FALSE(app.app().webServer()->isListening());
    EXPECT_EQ(app.alerts().take(), QStringList{QStringLiteral("Port %1 is in use by another "
                                                              "program. Choose another port in "
                                                              "Connections.")
                                                   .arg(occupant.serverPort())});
}

// A port number no socket can have never reaches the server.
TEST_F(ApplicationWebService, portOutOfRangeIsToldWithTheRange) {
    // 70000 is above 65535, so the alert quotes the allowed range. A server object exists but
    // never listens.
    app.set(QStringLiteral("WebService_Port"), 70000);
    app.app().startWebService();
    EXPECT_EQ(app.alerts().take(),
              QStringList{QStringLiteral(
                  "Port 70000 does not exist. Choose a port from 1024 to 65535 in Connections.")});
    ASSERT_NE(app.app().webServer(), nullptr);
    EXPECT_FALSE(app.app().webServer()->isListening());
}

// message turns a socket error code and a port into user text. The port is a qint64, so values
// like -1 are printed as given. An unlisted error code falls back to the generic wording.
TEST(ListenFailure, namesThePortAndWhatToDo) {
    const struct {
        QAbstractSocket::SocketError error;
        qint64 port;
        QString text;
    } cases[] = {
        {QAbstractSocket::AddressInUseError, 6632,
         QStringLiteral("Port 6632 is in use by another program. Choose another port in "
                        "Connections.")},
        {QAbstractSocket::SocketAccessError, 80,
         QStringLiteral("Port 80 is kept for the system's own services and Skelvane may not use "
                        "it. Choose a port from 1024 to 65535 in Connections.")},
        {QAbstractSocket::SocketAddressNotAvailableError, -1,
         QStringLiteral("Port -1 does not exist. Choose a port from 1024 to 65535 in "
                        "Connections.")},
        {QAbstractSocket::SocketResourceError, 6632,
         QStringLiteral("The web service could not start on port 6632: the system has no network "
                        "resources left. Close some programs, then switch the web service off "
                        "and on again in Connections.")},
        {QAbstractSocket::UnknownSocketError, 6633,
         QStringLiteral("The web service could not start on port 6633. Choose another port in "
                        "Connections.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListenFailure::message(int(c.error), c.port), c.text) << int(c.error);
}

} // namespace
