// SPDX-License-Identifier: GPL-3.0-or-later
// Central printing end to end: stations (the built program, each in a process of its own) take
// jobs from a real Mosquitto, print them on their own printers and tell the central system what
// became of each. A thousand jobs print exactly once through crashes, a broker restart, a
// station that was away and jobs the central system sends twice; a station's credentials cannot
// reach another station; and messages that are not jobs print nothing and are answered with a
// "failed" event.
#include "stations/StationHarness.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <mqtt_protocol.h>

#include <iostream>

namespace {

using Stations::EventLog;
using Stations::Fleet;
using Stations::Station;

class CentralPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        SKELVANE_REQUIRE_CUPS();
        SKELVANE_REQUIRE_MOSQUITTO();
        broker = std::make_unique<TestBroker>(
            Stations::credentials({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        ASSERT_TRUE(broker->start());
        central = Stations::central(*broker);
        ASSERT_TRUE(central->connect());
        events = std::make_unique<EventLog>(*central);
    }

    // Makes and starts the stations, and waits until each says "online".
    void startStations(const QStringList& names) {
        for (const QString& name : names)
            ASSERT_TRUE(fleet.add(name, *broker).ok()) << qPrintable(name);
        for (qsizetype i = 0; i < fleet.size(); ++i)
            ASSERT_TRUE(fleet[i].start()) << fleet[i].app().errorOutput().constData();
        for (qsizetype i = 0; i < fleet.size(); ++i)
            ASSERT_TRUE(waitOnline(fleet[i]));
    }
    ::testing::AssertionResult waitOnline(Station& station) {
        if (spinUntil([&] { return events->state(station.name()) == "online"; }, 120000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "station " << qPrintable(station.name())
               << " is not online: " << station.app().errorOutput().constData();
    }
    // Runs the event loop until `station` has told `state` for `key`.
    ::testing::AssertionResult waitFor(Station& station, const QString& key, const QString& state,
                                       int timeoutMs = 120000) {
        if (spinUntil([&] { return events->reached(station.name(), key, state); }, timeoutMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no \"" << qPrintable(state) << "\" event for " << qPrintable(key)
               << " from station " << qPrintable(station.name()) << "; its output:\n"
               << station.app().errorOutput().constData();
    }

    // Torn down from the last: the stations end before the broker.
    std::unique_ptr<TestBroker> broker;
    std::unique_ptr<TestMqttClient> central;
    std::unique_ptr<EventLog> events;
    Fleet fleet;
};

// The key a printed job carries.
QString keyOf(const QByteArray& bytes) {
    static const QRegularExpression key(QStringLiteral("\\^FD([^^]+)\\^FS"));
    return key.match(QString::fromUtf8(bytes)).captured(1);
}

TEST_F(CentralPrinting, aThousandJobsPrintExactlyOnceThroughCrashesABrokerRestartAndAnAbsence) {
#ifdef SKELVANE_SANITIZED
    GTEST_SKIP() << "three instrumented stations take too long for 1,000 jobs; the regular "
                    "build runs this";
#endif
    constexpr int Jobs = 1000;
    constexpr qint64 AwayMs = 30000;
    ASSERT_NO_FATAL_FAILURE(
        startStations({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    Station& crashing = fleet[0];
    Station& away = fleet[2];

    QStringList keys;
    QHash<QString, int> messageIds;
    const auto stationOf = [&](int n) -> Station& { return fleet[n % 3]; };
    const auto send = [&](int n) {
        Station& station = stationOf(n);
        const QString key = QStringLiteral("load-%1").arg(n, 4, 10, QLatin1Char('0'));
        if (n == keys.size())
            keys.append(key);
        // A printer is named by its queue name or its description, both as ListPrinters gives
        // them.
        const QString printer = n % 2 ? station.printerDescription() : station.printer();
        messageIds.insert(key, central->publish(Stations::jobsTopic(station.name()),
                                                Stations::job(key, printer)));
    };
    const auto publish = [&](int from, int to) {
        for (int n = from; n < to; ++n)
            send(n);
    };
    const auto allAcknowledged = [&] {
        return std::all_of(messageIds.cbegin(), messageIds.cend(),
                           [&](int id) { return central->acknowledged(id); });
    };
    const auto restart = [](Station& station, const char* why) {
        std::cout << "station " << qPrintable(station.name()) << " " << why << " after "
                  << station.queue().jobCount() << " labels" << std::endl;
        station.kill();
        EXPECT_TRUE(station.start()) << station.app().errorOutput().constData();
    };

    publish(0, 400);
    // A crash while the station has jobs to print.
    ASSERT_TRUE(spinUntil([&] { return crashing.queue().jobCount() >= 30; }, 120000))
        << crashing.app().errorOutput().constData();
    restart(crashing, "killed");

    // A station goes away with jobs left, and more come for it while it is away.
    ASSERT_TRUE(spinUntil([&] { return away.queue().jobCount() >= 30; }, 120000))
        << away.app().errorOutput().constData();
    std::cout << "station " << qPrintable(away.name()) << " stopped after "
              << away.queue().jobCount() << " labels" << std::endl;
    ASSERT_TRUE(away.stop());
    QElapsedTimer awayFor;
    awayFor.start();
    publish(400, 700);

    // The broker restarts with every job so far in its hands. The central system cannot tell
    // which of its jobs went through, and sends some again, printed ones and waiting ones: their
    // keys print nothing more.
    ASSERT_TRUE(spinUntil(allAcknowledged, 60000));
    broker->stop();
    ASSERT_TRUE(broker->start());
    ASSERT_TRUE(central->waitConnected());
    std::cout << "broker restarted" << std::endl;
    int again = 0;
    for (int n = 0; n < 400 && again < 30; ++n) {
        if (events->reached(stationOf(n).name(), keys[n], QStringLiteral("printed"))) {
            send(n);
            ++again;
        }
    }
    ASSERT_EQ(again, 30);
    publish(640, Jobs);

    bool cameBack = false;
    bool killedTwice = false;
    const auto allPrinted = [&] {
        for (int n = 0; n < Jobs; ++n) {
            if (!events->reached(stationOf(n).name(), keys[n], QStringLiteral("printed")))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(spinUntil(
        [&] {
            if (!cameBack && awayFor.elapsed() >= AwayMs) {
                cameBack = true;
                std::cout << "station " << qPrintable(away.name()) << " back" << std::endl;
                EXPECT_TRUE(away.start()) << away.app().errorOutput().constData();
            }
            if (!killedTwice && crashing.queue().jobCount() >= 200) {
                killedTwice = true;
                restart(crashing, "killed again");
            }
            return cameBack && killedTwice && allAcknowledged() && allPrinted();
        },
        240000))
        << "printed " << fleet[0].queue().jobCount() << ", " << fleet[1].queue().jobCount() << ", "
        << fleet[2].queue().jobCount() << "\nnot acknowledged by the broker: " <<
        [&] {
            QStringList open;
            for (auto it = messageIds.cbegin(); it != messageIds.cend(); ++it) {
                if (!central->acknowledged(it.value()))
                    open.append(it.key());
            }
            return open.join(u' ').toStdString();
        }()
        << "\nno printed event: " <<
        [&] {
            QStringList open;
            for (int n = 0; n < Jobs; ++n) {
                if (!events->reached(stationOf(n).name(), keys[n], QStringLiteral("printed")))
                    open.append(keys[n] + QLatin1Char('@') + stationOf(n).name());
            }
            return open.join(u' ').toStdString();
        }()
        << "\nA:\n"
        << fleet[0].app().errorOutput().constData() << "\nB:\n"
        << fleet[1].app().errorOutput().constData() << "\nC:\n"
        << fleet[2].app().errorOutput().constData();

    QStringList wrong;
    QHash<QString, int> printed;
    for (qsizetype i = 0; i < fleet.size(); ++i) {
        Station& station = fleet[i];
        ASSERT_TRUE(station.queue().waitUntilSettled());
        for (const QByteArray& bytes : station.queue().printer().jobs()) {
            const QString key = keyOf(bytes);
            const int n = keys.indexOf(key);
            if (n < 0)
                wrong.append(QStringLiteral("%1 printed a job of no key: %2")
                                 .arg(station.name(), QString::fromUtf8(bytes.left(80))));
            else if (&stationOf(n) != &station)
                wrong.append(QStringLiteral("%1 printed %2").arg(station.name(), key));
            else if (bytes != Stations::label(key))
                wrong.append(QStringLiteral("%1: other bytes: %2")
                                 .arg(key, QString::fromUtf8(bytes.left(80))));
            ++printed[key];
        }
    }
    for (int n = 0; n < Jobs; ++n) {
        const QString& key = keys[n];
        if (printed.value(key) != 1)
            wrong.append(QStringLiteral("%1 printed %2 times").arg(key).arg(printed.value(key)));
        const QList<QJsonObject> told = events->of(stationOf(n).name(), key);
        const auto done = std::find_if(told.cbegin(), told.cend(), [](const QJsonObject& event) {
            return event.value(QStringLiteral("State")).toString() == QLatin1String("printed");
        });
        const QString printer =
            done != told.cend() ? done->value(QStringLiteral("Printer")).toString() : QString();
        if (done != told.cend() &&
            ((printer != stationOf(n).printer() && printer != stationOf(n).printerDescription()) ||
             done->value(QStringLiteral("JobId")).toInt() <= 0))
            wrong.append(QStringLiteral("%1: printed event %2")
                             .arg(key, QString::fromUtf8(
                                           QJsonDocument(*done).toJson(QJsonDocument::Compact))));
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " wrong:\n"
                                 << wrong.mid(0, 40).join(QLatin1Char('\n')).toStdString();
}

// With MQTT 5 the broker says so in its acknowledgement; with MQTT 3.1.1 it drops the message
// without a word. Either way station A prints nothing and tells nothing of it.
TEST_F(CentralPrinting, aStationsCredentialsCannotSendJobsToAnotherStation) {
    ASSERT_NO_FATAL_FAILURE(startStations({QStringLiteral("A")}));
    Station& a = fleet[0];
    const QString intruding[] = {QStringLiteral("from-b-mqtt5"), QStringLiteral("from-b-mqtt311")};
    for (const QString& key : intruding) {
        TestMqttClient::Options options;
        options.port = broker->port();
        options.user = QStringLiteral("B");
        options.password = Stations::password(QStringLiteral("B"));
        options.mqtt5 = key.endsWith(QLatin1String("mqtt5"));
        TestMqttClient b(options);
        ASSERT_TRUE(b.connect());
        const int id = b.publish(Stations::jobsTopic(a.name()), Stations::job(key, a.printer()));
        ASSERT_TRUE(b.waitAcknowledged(id));
        if (options.mqtt5) {
            EXPECT_EQ(b.reasonCode(id), MQTT_RC_NOT_AUTHORIZED);
        }
    }
    // Once the broker had them, a proper job behind them.
    const QString proper = QStringLiteral("from-central");
    central->publish(Stations::jobsTopic(a.name()), Stations::job(proper, a.printer()));
    ASSERT_TRUE(waitFor(a, proper, QStringLiteral("printed")));
    ASSERT_TRUE(a.queue().waitUntilSettled());
    EXPECT_EQ(a.queue().jobCount(), 1);
    EXPECT_EQ(a.queue().job(0), Stations::label(proper));
    for (const QString& key : intruding)
        EXPECT_TRUE(events->of(a.name(), key).isEmpty()) << qPrintable(key);
}

// Each message that is not a job gets one "failed" event, with its key where it could be read,
// and prints nothing; a job behind them all prints (by role) as the only label.
TEST_F(CentralPrinting, messagesThatAreNotJobsFailAndPrintNothing) {
    Station& a = fleet.add(QStringLiteral("A"), *broker);
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(a.set(QStringLiteral("Broker_Roles"), QStringLiteral("desk=") + a.printer()));
    ASSERT_TRUE(a.start()) << a.app().errorOutput().constData();
    ASSERT_TRUE(waitOnline(a));
    const auto object = [&](QJsonObject members) {
        return QJsonDocument(members).toJson(QJsonDocument::Compact);
    };
    const QString data = QString::fromUtf8(Stations::label(QStringLiteral("bad")));
    const QString zpl = QStringLiteral("x-application/zpl");
    const QString k = QStringLiteral("Key");
    const QString p = QStringLiteral("Printer");
    const QString d = QStringLiteral("Data");
    const QString t = QStringLiteral("ContentType");
    // One byte over 64 MiB, a well-formed job otherwise.
    QByteArray huge = object({{k, QStringLiteral("bad-huge")},
                              {p, a.printer()},
                              {t, zpl},
                              {d, QStringLiteral("^XA^FD@^FS^XZ")}});
    huge.replace("@", QByteArray(64 * 1024 * 1024 + 1 - (huge.size() - 1), 'x'));
    ASSERT_EQ(huge.size(), 64 * 1024 * 1024 + 1);
    struct Case {
        const char* what;
        QByteArray message;
        QStringList keys; // the Key the event may carry
    };
    const Case cases[] = {
        {"not JSON", "{\"Key\":\"bad-json\",", {QString()}},
        {"a JSON array", "[\"bad-array\"]", {QString()}},
        {"no Key", object({{p, a.printer()}, {d, data}, {t, zpl}}), {QString()}},
        {"an unknown printer",
         object({{k, QStringLiteral("bad-printer")},
                 {p, QStringLiteral("No_Such_Printer")},
                 {d, data},
                 {t, zpl}}),
         {QStringLiteral("bad-printer")}},
        {"an unknown role",
         object({{k, QStringLiteral("bad-role")},
                 {QStringLiteral("Role"), QStringLiteral("gone")},
                 {d, data},
                 {t, zpl}}),
         {QStringLiteral("bad-role")}},
        {"no Data",
         object({{k, QStringLiteral("bad-nodata")}, {p, a.printer()}}),
         {QStringLiteral("bad-nodata")}},
        {"over 64 MiB", huge, {QString(), QStringLiteral("bad-huge")}},
    };
    for (const Case& c : cases) {
        const qsizetype before = events->all(a.name()).size();
        central->publish(Stations::jobsTopic(a.name()), c.message);
        ASSERT_TRUE(spinUntil([&] { return events->all(a.name()).size() > before; }, 120000))
            << c.what << ": no event\n"
            << a.app().errorOutput().constData();
        const QJsonObject event = events->all(a.name()).at(before);
        EXPECT_EQ(event.value(QStringLiteral("State")).toString(), QStringLiteral("failed"))
            << c.what;
        EXPECT_TRUE(c.keys.contains(event.value(k).toString()))
            << c.what << ": Key " << qPrintable(event.value(k).toString());
        EXPECT_FALSE(event.value(QStringLiteral("Reason")).toString().isEmpty()) << c.what;
    }
    const QString proper = QStringLiteral("good-behind");
    central->publish(Stations::jobsTopic(a.name()),
                     object({{k, proper},
                             {QStringLiteral("Role"), QStringLiteral("desk")},
                             {d, QString::fromUtf8(Stations::label(proper))},
                             {t, zpl}}));
    ASSERT_TRUE(waitFor(a, proper, QStringLiteral("printed")));
    ASSERT_TRUE(a.queue().waitUntilSettled());
    EXPECT_EQ(a.queue().jobCount(), 1);
    EXPECT_EQ(a.queue().job(0), Stations::label(proper));
    // One event for each of them, then the proper job's.
    const QList<QJsonObject> all = events->all(a.name());
    EXPECT_EQ(std::count_if(all.cbegin(), all.cend(),
                            [](const QJsonObject& event) {
                                return event.value(QStringLiteral("State")).toString() ==
                                       QLatin1String("failed");
                            }),
              std::size(cases));
}

} // namespace
