// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over between launches over the local socket, in one process: a later launch counts
// its request as delivered only when the running instance answered that it took it, and the
// running instance serves a burst of launches without refusing any.
#include "app/SingleInstance.h"
#include "support/EventLoop.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// Stands in for a running instance that reads the request and then closes, or never answers.
class MuteServer {
public:
    enum class Behaviour { CloseAfterReading, KeepSilent };

    MuteServer(const QString& path, Behaviour behaviour) {
        QObject::connect(&m_server, &QLocalServer::newConnection, [this, behaviour] {
            while (QLocalSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::readyRead, socket,
                                 [this, socket, behaviour] {
                                     received += socket->readAll();
                                     if (behaviour == Behaviour::CloseAfterReading)
                                         socket->disconnectFromServer();
                                 });
            }
        });
        m_server.listen(path);
    }
    bool isListening() const { return m_server.isListening(); }
    QByteArray received;

private:
    QLocalServer m_server;
};

struct MuteCase {
    const char* name;
    MuteServer::Behaviour behaviour;
};

void PrintTo(const MuteCase& c, std::ostream* os) {
    *os << c.name;
}

class HandOverToAMuteInstance : public ::testing::TestWithParam<MuteCase> {};

TEST_P(HandOverToAMuteInstance, isNotDelivered) {
    QTemporaryDir runtime;
    SingleInstance later(runtime.path());
    later.setSendTimeoutMs(1000);
    MuteServer server(later.socketPath(), GetParam().behaviour);
    ASSERT_TRUE(server.isListening());
    std::optional<bool> delivered;
    later.sendToPrimary(QStringLiteral("/home/desk"), {QStringLiteral("label.zpl")},
                        [&delivered](bool ok) { delivered = ok; });
    ASSERT_TRUE(
        spinUntil([&] { return delivered.has_value(); }, SingleInstance::SendTimeoutMs + 20000));
    EXPECT_FALSE(*delivered);
    EXPECT_TRUE(server.received.startsWith("SKVLN1")) << "the request never reached the server";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandOverToAMuteInstance,
    ::testing::Values(MuteCase{"closesAfterReading", MuteServer::Behaviour::CloseAfterReading},
                      MuteCase{"keepsSilent", MuteServer::Behaviour::KeepSilent}));

// Silent peers (a stuck or hostile program) holding every place the running instance serves at
// once delay a launch until they time out, but never make it refused; and a launch told it was
// delivered had its request read.
TEST(SingleInstance, launchWaitsForItsTurnBehindSilentPeers) {
    QTemporaryDir runtime;
    SingleInstance running(runtime.path());
    ASSERT_EQ(running.claim(), SingleInstance::Role::Primary);
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(
        &running, &SingleInstance::requestReceived,
        [&received](const QString&, const QStringList& arguments) { received += arguments; });
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    const QByteArray request =
        SingleInstance::encode(QStringLiteral("/home/desk"), {QStringLiteral("stuck.zpl")});
    for (int i = 0; i < SingleInstance::MaxServedPeers; ++i) {
        auto& peer = silent.emplace_back(std::make_unique<QLocalSocket>());
        peer->connectToServer(running.socketPath());
        peer->write(request.left(request.size() - 3));
    }

    SingleInstance later(runtime.path());
    std::optional<bool> delivered;
    later.sendToPrimary(QStringLiteral("/home/desk"), {QStringLiteral("label.zpl")},
                        [&delivered](bool ok) { delivered = ok; });
    ASSERT_TRUE(spinUntil([&] { return delivered.has_value(); }, 30000));
    EXPECT_TRUE(*delivered);
    EXPECT_EQ(received, QStringList{QStringLiteral("label.zpl")});
}

} // namespace
