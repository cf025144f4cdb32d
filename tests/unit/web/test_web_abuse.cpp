// SPDX-License-Identifier: GPL-3.0-or-later
// Clients that misbehave: the service stays up, answers everyone else and lets go of what they
// cost it.
#include "support/WebTestSupport.h"

#include "support/TestFolders.h"
#include "web/HttpServer.h"

#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace WebTest;

namespace {

const QByteArray ListRequest = "GET /ListPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const QByteArray ListReply = R"([{"DisplayName":"Shipping Desk","PrinterName":"Shipping_Desk"}])";

class WebServiceAbuse : public ::testing::Test {
protected:
    void SetUp() override {
        // Both ends of every connection live in this process.
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
        setrlimit(RLIMIT_NOFILE, &limit);

        web.cups.add(QStringLiteral("Shipping_Desk"), QStringLiteral("Shipping Desk"));
        web.app.catalog().reload();
    }
    void TearDown() override {
        server.reset();
        EXPECT_EQ(web.app.alerts().take(), QStringList());
    }

    void start(const HttpServer::Limits& limits = HttpServer::Limits()) {
        server = std::make_unique<HttpServer>(web.printApi(), limits);
        server->setPort(0);
        ASSERT_TRUE(server->listen());
        port = server->serverPort();
        // Warm up, so the idle level includes what the first request allocates once.
        ASSERT_EQ(bodyOf(exchange(port, ListRequest)), ListReply);
        idleKiB = residentKiB();
    }

    bool othersAnswered() { return bodyOf(exchange(port, ListRequest)) == ListReply; }
    bool allLetGo() {
        return spinUntil([this] { return server->connectionCount() == 0; });
    }
    // Freed buffers may stay with the allocator; what matters is that nothing the size of the
    // abuse is kept.
    bool memoryBackNearIdle() { return residentKiB() - idleKiB < 32 * 1024; }

    TestFolders folders;
    ApiServices web{folders.supportFolder()};
    std::unique_ptr<HttpServer> server;
    quint16 port = 0;
    qint64 idleKiB = 0;
};

TEST_F(WebServiceAbuse, nineHundredIdleConnectionsLeaveOthersAnswered) {
    start();
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 900; ++i)
        idle.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(spinUntil([this] { return server->connectionCount() == 900; }, 30000))
        << server->connectionCount();
    EXPECT_TRUE(othersAnswered());
    idle.clear();
    EXPECT_TRUE(allLetGo());
    EXPECT_TRUE(memoryBackNearIdle()) << residentKiB() - idleKiB << " KiB above idle";
}

TEST_F(WebServiceAbuse, clientSendingOneBytePerSecondIsDroppedWhileOthersAreServed) {
    HttpServer::Limits limits;
    limits.connection.requestTimeoutMs = 3000;
    start(limits);
    RawClient slow(port);
    ASSERT_TRUE(slow.waitConnected());
    const QByteArray request =
        "GET /ListPrinters HTTP/1.1\r\nHost: a-host-name-long-enough\r\n\r\n";
    int sent = 0;
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        if (sent < request.size() && !slow.closed())
            slow.send(request.mid(sent++, 1));
    });
    drip.start(1000);
    int answered = 0;
    while (!slow.closed() && answered < 20) {
        EXPECT_TRUE(othersAnswered());
        ++answered;
        spinFor(250);
    }
    EXPECT_TRUE(slow.closed());
    EXPECT_TRUE(slow.received().isEmpty());
    EXPECT_GE(answered, 3);
    EXPECT_TRUE(allLetGo());
}

TEST_F(WebServiceAbuse, hundredMiBBodyIsRefusedAndNothingKept) {
    start();
    RawClient big(port);
    ASSERT_TRUE(big.waitConnected());
    const qint64 total = 100LL * 1024 * 1024;
    big.send("POST /Print HTTP/1.1\r\nAuth-Token: x\r\nContent-Length: " +
             QByteArray::number(total) + "\r\n\r\n");
    const QByteArray chunk(1024 * 1024, '^');
    qint64 written = 0;
    // Keep sending while the server lets us, as a client that ignores the early reply would.
    spinUntil(
        [&] {
            while (!big.closed() && written < total && big.socket().bytesToWrite() < chunk.size()) {
                big.send(chunk);
                written += chunk.size();
            }
            return big.closed();
        },
        60000);
    ASSERT_TRUE(big.closed());
    const QJsonObject reply = json(big.body()).object();
    EXPECT_EQ(reply[QStringLiteral("Status")].toString(), QStringLiteral("Error"));
    EXPECT_EQ(reply[QStringLiteral("ErrorDescription")].toString(),
              QStringLiteral("Request Body Too Large"));
    EXPECT_TRUE(othersAnswered());
    EXPECT_TRUE(allLetGo());
    EXPECT_TRUE(memoryBackNearIdle()) << residentKiB() - idleKiB << " KiB above idle";
}

TEST_F(WebServiceAbuse, oneMiBRequestLineIsRefusedAndOthersAnswered) {
    start();
    const QByteArray reply =
        exchange(port, "GET /" + QByteArray(1024 * 1024, 'a') + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(json(bodyOf(reply))[QStringLiteral("ErrorDescription")].toString(),
              QStringLiteral("Request Header Too Large"));
    EXPECT_TRUE(othersAnswered());
    EXPECT_TRUE(allLetGo());
    EXPECT_TRUE(memoryBackNearIdle()) << residentKiB() - idleKiB << " KiB above idle";
}

TEST_F(WebServiceAbuse, randomBytesNeverCrashAndOthersAreAnswered) {
    HttpServer::Limits limits;
    limits.connection.requestTimeoutMs = 500;
    start(limits);
    QRandomGenerator random(20261213);
    const auto noise = [&random](qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        return bytes;
    };
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 40; ++i) {
        QByteArray bytes = noise(4 * (1 + random.bounded(20000)));
        if (i % 2 == 0) // half of them end a "header block", so they get parsed
            bytes.insert(random.bounded(bytes.size()), "\r\n\r\n");
        if (i % 4 == 0)
            bytes.prepend("POST /Print HTTP/1.1\r\nContent-Length: 12\r\nAuth-Token: x\r\n");
        clients.push_back(std::make_unique<RawClient>(port));
        clients.back()->send(bytes);
    }
    for (auto& client : clients)
        EXPECT_TRUE(client->waitClosed());
    for (auto& client : clients) {
        // Either nothing (dropped) or exactly the fixed frame.
        if (!client->received().isEmpty()) {
            EXPECT_TRUE(client->received().startsWith("HTTP/1.1 200 OK\r\n"));
        }
    }
    EXPECT_TRUE(othersAnswered());
    clients.clear();
    EXPECT_TRUE(allLetGo());
}

} // namespace
