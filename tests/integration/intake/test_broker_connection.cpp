// SPDX-License-Identifier: GPL-3.0-or-later
// A station's broker connection against a real Mosquitto started by scripts/broker: it says
// "online", takes jobs, waits longer after each failed attempt, comes back after the broker
// restarts with the jobs queued meanwhile, and leaves its will when it ends without saying goodbye.
#include "intake/BrokerConnection.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/TestBroker.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QStringList SystemBinaries = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")};

bool haveMosquitto() {
    return !QStandardPaths::findExecutable(QStringLiteral("mosquitto"), SystemBinaries).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("mosquitto_pub")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("mosquitto_sub")).isEmpty();
}

// Runs a program to its end while the event loop goes on; its standard output, or nothing when
// it failed or took more than a minute.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    const bool ended =
        spinUntil([&process] { return process.state() == QProcess::NotRunning; }, 60'000);
    if (!ended) {
        process.kill();
        spinUntil([&process] { return process.state() == QProcess::NotRunning; }, 10'000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(program)
                      << " failed: " << process.readAllStandardError().data();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// A Mosquitto of the test's own, with station "a" and the central user.
class Broker : public TestBroker {
public:
    Broker() : TestBroker({QStringLiteral("a:pa")}) { EXPECT_TRUE(TestBroker::start()); }

    // The same folder and port again: the stored sessions and queued messages come back.
    void start() { ASSERT_TRUE(TestBroker::start()); }

    // What the central user publishes to station "a".
    bool sendJob(const QByteArray& payload) const {
        return run(QStringLiteral("mosquitto_pub"),
                   central() << QStringLiteral("-q") << QStringLiteral("1") << QStringLiteral("-t")
                             << QStringLiteral("skelvane/a/jobs") << QStringLiteral("-m")
                             << QString::fromUtf8(payload))
            .has_value();
    }
    // The retained state of station "a", as the central user reads it.
    QByteArray retainedState() const {
        return run(QStringLiteral("mosquitto_sub"),
                   central() << QStringLiteral("-t") << QStringLiteral("skelvane/a/state")
                             << QStringLiteral("-C") << QStringLiteral("1") << QStringLiteral("-W")
                             << QStringLiteral("5") << QStringLiteral("--retained-only"))
            .value_or(QByteArray())
            .trimmed();
    }

private:
    QStringList central() const {
        return {QStringLiteral("-h"),    QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                QString::number(port()), QStringLiteral("-u"),        QStringLiteral("central"),
                QStringLiteral("-P"),    QStringLiteral("central")};
    }
};

class BrokerConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveMosquitto())
            GTEST_SKIP() << "mosquitto is not installed (scripts/install-deps installs it)";
        broker.emplace();
        connect();
    }
    void connect(const QString& password = QStringLiteral("pa")) {
        options = *BrokerOptions::from(QStringLiteral("mqtt://localhost:%1").arg(broker->port()),
                                       QStringLiteral("a"), QStringLiteral("a"), password, {});
        connection.setJobHandler([this](const QByteArray& payload) {
            if (refusals > 0) {
                --refusals;
                return false;
            }
            jobs.append(payload);
            return true;
        });
        connection.start(options);
    }
    bool online() {
        return spinUntil([this] { return connection.state() == BrokerConnection::State::Online; },
                         60'000);
    }
    bool waiting() {
        return spinUntil([this] { return connection.state() == BrokerConnection::State::Waiting; },
                         60'000);
    }

    std::optional<Broker> broker;
    ManualClock clock;
    BrokerOptions options;
    BrokerConnection connection{clock};
    QByteArrayList jobs;
    // Jobs the handler is to fail to record, as a full disk would.
    int refusals = 0;
};

TEST_F(BrokerConnectionTest, saysOnlineAndTakesJobs) {
    ASSERT_TRUE(online()) << qPrintable(connection.problem());
    EXPECT_TRUE(spinUntil([this] { return broker->retainedState() == "online"; }, 60'000));
    ASSERT_TRUE(broker->sendJob(R"({"Key":"k1","Printer":"Desk"})"));
    ASSERT_TRUE(broker->sendJob(R"({"Key":"k2","Printer":"Desk"})"));
    ASSERT_TRUE(spinUntil([this] { return jobs.size() == 2; }, 60'000));
    EXPECT_EQ(jobs, QByteArrayList(
                        {R"({"Key":"k1","Printer":"Desk"})", R"({"Key":"k2","Printer":"Desk"})"}));
}

TEST_F(BrokerConnectionTest, aJobNotRecordedIsNotAcknowledgedAndComesAgain) {
    ASSERT_TRUE(online()) << qPrintable(connection.problem());
    refusals = 1;
    ASSERT_TRUE(broker->sendJob(R"({"Key":"k1"})"));
    ASSERT_TRUE(waiting()) << "the connection goes with the acknowledgement unsent";
    EXPECT_TRUE(jobs.isEmpty());
    clock.advanceMs(BrokerConnection::FirstRetryMs);
    connection.tick();
    ASSERT_TRUE(online()) << qPrintable(connection.problem());
    ASSERT_TRUE(spinUntil([this] { return jobs.size() == 1; }, 60'000));
    EXPECT_EQ(jobs, QByteArrayList({R"({"Key":"k1"})"}));
}

TEST_F(BrokerConnectionTest, comesBackAfterTheBrokerRestartsWithTheJobsQueuedMeanwhile) {
    ASSERT_TRUE(online()) << qPrintable(connection.problem());
    broker->stop();
    ASSERT_TRUE(waiting());
    // Each failed attempt doubles the wait, up to a minute.
    for (const qint64 delayMs : {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}) {
        EXPECT_EQ(clock.now().msecsTo(connection.retryAt()), delayMs);
        clock.advanceMs(delayMs - 1);
        connection.tick();
        EXPECT_EQ(connection.state(), BrokerConnection::State::Waiting);
        clock.advanceMs(1);
        connection.tick();
        EXPECT_NE(connection.state(), BrokerConnection::State::Waiting);
        ASSERT_TRUE(waiting()) << "the attempt ended";
    }
    broker->start();
    // The broker keeps the station's session: a job sent while it is away waits for it.
    ASSERT_TRUE(broker->sendJob(R"({"Key":"k3"})"));
    clock.advanceMs(60000);
    connection.tick();
    ASSERT_TRUE(online()) << qPrintable(connection.problem());
    EXPECT_TRUE(spinUntil([this] { return jobs.size() == 1; }, 60'000));
    EXPECT_EQ(jobs, QByteArrayList({R"({"Key":"k3"})"}));
    // A connection that lasted starts its back-off from a second again.
    broker->stop();
    ASSERT_TRUE(waiting());
    EXPECT_EQ(clock.now().msecsTo(connection.retryAt()), 1000);
}

TEST_F(BrokerConnectionTest, leavesItsWillWhenItEndsWithoutGoodbyeAndSaysOfflineWhenStopped) {
    ASSERT_TRUE(online()) << qPrintable(connection.problem());
    connection.stop();
    EXPECT_TRUE(spinUntil([this] { return broker->retainedState() == "offline"; }, 60'000));
    {
        // Ending without stop() closes the socket without a goodbye, as a crash does: the
        // broker publishes the will.
        ManualClock otherClock;
        BrokerConnection other(otherClock);
        other.start(options);
        ASSERT_TRUE(spinUntil([&other] { return other.state() == BrokerConnection::State::Online; },
                              60'000));
        ASSERT_TRUE(spinUntil([this] { return broker->retainedState() == "online"; }, 60'000));
    }
    EXPECT_TRUE(spinUntil([this] { return broker->retainedState() == "offline"; }, 60'000));
}

TEST_F(BrokerConnectionTest, aRefusedPasswordIsToldAndTriedAgainLater) {
    connection.stop();
    connect(QStringLiteral("wrong"));
    ASSERT_TRUE(waiting());
    EXPECT_TRUE(connection.problem().startsWith(QStringLiteral("The broker refused")))
        << qPrintable(connection.problem());
    EXPECT_FALSE(connection.problem().contains(QStringLiteral("wrong")));
}

} // namespace
