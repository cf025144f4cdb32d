// SPDX-License-Identifier: GPL-3.0-or-later
// Clients that misbehave: the service stays up, answers everyone else and lets go of what they
// cost it.
#include "support/CatalogLoading.h"
#include "support/WebTestSupport.h"

#include "support/TestFolders.h"
#include "web/HttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace WebTest;

namespace {

const QByteArray ListRequest = "GET /ListPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const QByteArray ListReply = R"([{"DisplayName":"Shipping Desk","PrinterName":"Shipping_Desk"}])";

constexpr qsizetype MiB = 1024 * 1024;

// Under AddressSanitizer freed memory waits in quarantine: resident sizes tell nothing there.
#ifdef __SANITIZE_ADDRESS__
constexpr bool PlainAllocator = false;
#else
constexpr bool PlainAllocator = true;
#endif

// Starts the process's peak resident size anew; false where the kernel does not allow it.
bool resetPeakResident() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1 && clearRefs.flush();
}

// The peak resident size of this process in KiB.
qint64 peakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Sends `head`, then, once `go` opens, `bodySize` bytes unless the reply comes first; returns the
// reply. Meant for a thread of its own with a blocking socket, which keeps sending while the
// service is busy with others, as another program would.
QByteArray postFromThread(quint16 port, const QByteArray& head, qsizetype bodySize,
                          std::latch& headSent, std::latch& go) {
    static const QByteArray chunk(MiB, '^');
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(socket, head.constData(), head.size(), MSG_NOSIGNAL) == head.size();
    headSent.count_down();
    go.wait();
    pollfd replied{socket, POLLIN, 0};
    for (qsizetype sent = 0; connected && sent < bodySize && ::poll(&replied, 1, 0) == 0;) {
        const ssize_t written = ::send(socket, chunk.constData(),
                                       std::min(chunk.size(), bodySize - sent), MSG_NOSIGNAL);
        if (written <= 0)
            break;
        sent += written;
    }
    QByteArray reply;
    char buffer[16 * 1024];
    for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, got);
    ::close(socket);
    return reply;
}

class WebServiceAbuse : public ::testing::Test {
protected:
    void SetUp() override {
        // Both ends of every connection live in this process.
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
        setrlimit(RLIMIT_NOFILE, &limit);

        web.cups.add(QStringLiteral("Shipping_Desk"), QStringLiteral("Shipping Desk"));
        loadPrinters(web.app.catalog());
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

// Many large bodies at once, from clients that send as fast as they can, as other programs do:
// the bodies that fit together are read and answered, the others refused as too large before
// they arrive, and the memory they took is given back.
TEST_F(WebServiceAbuse, largeBodiesAtOnceStayWithinTheMemoryForBodies) {
    struct Case {
        const char* name;
        qsizetype bodyLimit;
        qsizetype inMemory;
        qsizetype bodySize;
    };
    const HttpServer::Limits defaults;
    const Case cases[] = {
        {"scaledDown", 12 * MiB, 48 * MiB, 10 * MiB},
        {"defaults", defaults.connection.frame.bodyBytes, defaults.bodyBytesInMemory, 63 * MiB},
    };
    const QByteArray head = "POST /Print HTTP/1.1\r\nAuth-Token: x\r\nContent-Length: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer::Limits limits;
        limits.connection.frame.bodyBytes = c.bodyLimit;
        limits.bodyBytesInMemory = c.inMemory;
        start(limits);
        // What a request gets once its body has been read.
        const QByteArray readReply = bodyOf(exchange(port, head + "2\r\n\r\n{}"));
        ASSERT_FALSE(readReply.isEmpty());

        const int clients = 40;
        const QByteArray bodyHead = head + QByteArray::number(c.bodySize) + "\r\n\r\n";
        std::latch headsSent(clients);
        std::latch bodiesGo(1);
        std::atomic<int> done = 0;
        std::vector<QByteArray> replies(clients);
        std::vector<std::thread> threads;
        for (QByteArray& reply : replies) {
            threads.emplace_back([&] {
                reply = postFromThread(port, bodyHead, c.bodySize, headsSent, bodiesGo);
                ++done;
            });
        }
        // Every head is in before any body, so which bodies fit does not depend on timing.
        spinUntil([&headsSent] { return headsSent.try_wait(); });
        spinFor(100);
        const bool peakKnown = resetPeakResident();
        bodiesGo.count_down();
        const bool allDone = spinUntil([&done] { return done == clients; }, 60000);
        const qint64 peakKiB = peakResidentKiB();
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_TRUE(allDone);

        int refused = 0;
        int read = 0;
        for (const QByteArray& reply : replies) {
            if (json(bodyOf(reply))[QStringLiteral("ErrorDescription")].toString() ==
                QStringLiteral("Request Body Too Large"))
                ++refused;
            else if (bodyOf(reply) == readReply)
                ++read;
        }
        EXPECT_EQ(read, c.inMemory / c.bodySize);
        EXPECT_EQ(refused + read, clients);
        EXPECT_TRUE(othersAnswered());
        EXPECT_TRUE(allLetGo());
        if (!PlainAllocator)
            continue;
        if (peakKnown) {
            EXPECT_LT((peakKiB - idleKiB) * 1024, c.inMemory + 16 * MiB)
                << peakKiB - idleKiB << " KiB above idle at the peak";
        }
        // The allocator would keep much of it for later without being told to give it back.
        spinFor(50);
        EXPECT_LT(residentKiB() - idleKiB, 4 * 1024)
            << residentKiB() - idleKiB << " KiB above idle";
    }
}

// At the connection limit a new client takes the place of the oldest that has sent nothing, so
// clients that connect and keep silent cannot lock the others out.
TEST_F(WebServiceAbuse, silentClientsAtTheLimitGiveWayToOthers) {
    struct Case {
        const char* name;
        int maxConnections;
        int silent;
    };
    const Case cases[] = {
        {"small", 20, 20},
        {"defaults", HttpServer::Limits().maxConnections, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer::Limits limits;
        limits.maxConnections = c.maxConnections;
        start(limits);
        rlimit descriptors{};
        getrlimit(RLIMIT_NOFILE, &descriptors);
        if (descriptors.rlim_cur < rlim_t(c.silent + c.maxConnections + 256))
            GTEST_SKIP() << "too few descriptors for " << c.silent << " clients and the server";

        std::vector<std::unique_ptr<RawClient>> silent;
        const auto closedCount = [&silent] {
            return std::count_if(silent.begin(), silent.end(),
                                 [](const auto& client) { return client->closed(); });
        };
        while (int(silent.size()) < c.silent) {
            // A hundred at a time, so that the listen queue never overflows and they are taken
            // in the order they came.
            for (int i = 0; i < 100 && int(silent.size()) < c.silent; ++i)
                silent.push_back(std::make_unique<RawClient>(port));
            const int connected = int(silent.size());
            ASSERT_TRUE(spinUntil(
                [&] {
                    return server->connectionCount() == std::min(connected, c.maxConnections) &&
                           closedCount() == std::max(0, connected - c.maxConnections);
                },
                30000))
                << server->connectionCount() << " connections, " << closedCount() << " closed";
        }

        QElapsedTimer answering;
        answering.start();
        EXPECT_TRUE(othersAnswered());
        // Answered without waiting out a silent client's request time-out (10 s); a loaded
        // machine still answers in a fraction of that.
        EXPECT_LT(answering.elapsed(), HttpConnection::Limits().requestTimeoutMs / 2);
        // The oldest silent client made room, and no other.
        const int oldest = c.silent - c.maxConnections;
        EXPECT_TRUE(silent[oldest]->waitClosed(1000));
        spinFor(50);
        EXPECT_EQ(closedCount(), oldest + 1);
        silent.clear();
        EXPECT_TRUE(allLetGo());
    }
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
