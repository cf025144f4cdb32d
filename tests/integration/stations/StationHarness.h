// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stations as a warehouse runs them, for end-to-end tests: each station is the built program in a
// process of its own, with its own HOME and data folder and its own label printer (a CUPS queue of
// the private server on a raw printer in this process), connected to a broker of the test's own.
// The test plays the central system through TestMqttClient.

#include "app/SkelvaneProcess.h"
#include "support/EventLoop.h"
#include "support/Rig.h"
#include "support/StationJobs.h"
#include "support/TestBroker.h"
#include "support/TestFolders.h"
#include "support/TestMqttClient.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace Stations {

inline QString jobsTopic(const QString& station) {
    return QStringLiteral("skelvane/%1/jobs").arg(station);
}

inline QString password(const QString& station) {
    return station + QStringLiteral("-secret");
}

// NAME:PASSWORD entries for TestBroker.
inline QStringList credentials(const QStringList& stations) {
    QStringList entries;
    for (const QString& station : stations)
        entries.append(station + QLatin1Char(':') + password(station));
    return entries;
}

class Station {
public:
    // The folders come first: the queue's PPD lands in this station's driver folder.
    Station(const QString& name, const TestBroker& broker)
        : m_name(name),
          m_queue(QStringLiteral("Station_") + name, QStringLiteral("Station %1 Desk %2")
                                                         .arg(name)
                                                         .arg(QCoreApplication::applicationPid())),
          m_app(m_folders) {
        m_queue.printer().setKeepInMemory(true);
        m_folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"),
                            "askPrinter:False\rSelectedPrinter:" + m_queue.description().toUtf8() +
                                "\rshowNotifications:False\rDisplayStyle:0\r");
        m_configured = m_queue.ok() && set(QStringLiteral("Broker_URL"), broker.url()) &&
                       set(QStringLiteral("Broker_Station"), name) &&
                       set(QStringLiteral("Broker_User"), name) &&
                       set(QStringLiteral("Broker_Password"), password(name));
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    bool ok() const { return m_configured; }
    QString name() const { return m_name; }
    // The printer's queue name and its description (ListPrinters' PrinterName and DisplayName).
    QString printer() const { return m_queue.queue(); }
    QString printerDescription() const { return m_queue.description(); }
    Rig::LabelQueue& queue() { return m_queue; }
    SkelvaneProcess& app() { return m_app; }

    // `skelvane config set KEY VALUE` in this station's folders.
    bool set(const QString& key, const QString& value) {
        QByteArray output;
        QByteArray errors;
        const int status = m_app.run({QStringLiteral("config"), QStringLiteral("set"), key, value},
                                     &output, &errors);
        if (status != 0)
            ADD_FAILURE() << "config set " << qPrintable(key) << ": " << errors.constData();
        return status == 0;
    }

    bool start() { return m_app.start(); }
    // As a crash ends it: kill -9.
    void kill() { m_app.kill(); }
    // As a user quits it (SIGTERM).
    bool stop() {
        m_app.process().terminate();
        return m_app.waitForExit(60000);
    }

private:
    QString m_name;
    TestFolders m_folders;
    Rig::LabelQueue m_queue;
    SkelvaneProcess m_app;
    bool m_configured = false;
};

// Stations torn down in the reverse order of their making: each one's folders put back the
// environment that was there before them.
class Fleet {
public:
    Fleet() = default;
    ~Fleet() {
        while (!m_stations.empty())
            m_stations.pop_back();
    }
    Fleet(const Fleet&) = delete;
    Fleet& operator=(const Fleet&) = delete;

    Station& add(const QString& name, const TestBroker& broker) {
        return *m_stations.emplace_back(std::make_unique<Station>(name, broker));
    }
    Station& operator[](qsizetype index) { return *m_stations.at(size_t(index)); }
    qsizetype size() const { return qsizetype(m_stations.size()); }

private:
    std::vector<std::unique_ptr<Station>> m_stations;
};

// The stations' events as the central system reads them from skelvane/+/events, by station and
// key in the order they came; read on from the client's messages whenever asked.
class EventLog {
public:
    explicit EventLog(const TestMqttClient& client) : m_client(client) {}

    // Every event of `station` for `key`, oldest first.
    QList<QJsonObject> of(const QString& station, const QString& key) {
        readOn();
        return m_events.value(station).value(key);
    }
    // Whether `station` told State `state` for `key`.
    bool has(const QString& station, const QString& key, const QString& state) {
        for (const QJsonObject& event : of(station, key)) {
            if (event.value(QStringLiteral("State")).toString() == state)
                return true;
        }
        return false;
    }
    // Every event of `station`, oldest first.
    QList<QJsonObject> all(const QString& station) {
        readOn();
        return m_all.value(station);
    }
    // Whether `station` told State `state` for `key`, looked up at once.
    bool reached(const QString& station, const QString& key, const QString& state) {
        readOn();
        return m_reached.contains({station, key, state});
    }
    // The retained or latest state ("online", "offline") of `station`.
    QByteArray state(const QString& station) {
        readOn();
        return m_states.value(station);
    }

private:
    void readOn() {
        for (const TestMqttClient::Message& message : m_client.messages(m_read)) {
            ++m_read;
            const QStringList levels = message.topic.split(QLatin1Char('/'));
            if (levels.size() != 3)
                continue;
            if (levels[2] == QLatin1String("state")) {
                m_states.insert(levels[1], message.payload);
                continue;
            }
            if (levels[2] != QLatin1String("events"))
                continue;
            const QJsonObject event = QJsonDocument::fromJson(message.payload).object();
            m_all[levels[1]].append(event);
            const QString key = event.value(QStringLiteral("Key")).toString();
            m_events[levels[1]][key].append(event);
            m_reached.insert({levels[1], key, event.value(QStringLiteral("State")).toString()});
        }
    }

    const TestMqttClient& m_client;
    qsizetype m_read = 0;
    QHash<QString, QHash<QString, QList<QJsonObject>>> m_events;
    QHash<QString, QList<QJsonObject>> m_all;
    QHash<QString, QByteArray> m_states;
    std::set<std::tuple<QString, QString, QString>> m_reached;
};

// The central user: publishes every station's jobs and reads their events and states. Its
// session is kept by the broker, so events published while it reconnects wait for it.
inline std::unique_ptr<TestMqttClient> central(const TestBroker& broker) {
    TestMqttClient::Options options;
    options.port = broker.port();
    options.keepSession = true;
    auto client = std::make_unique<TestMqttClient>(options);
    client->subscribe(QStringLiteral("skelvane/+/events"));
    client->subscribe(QStringLiteral("skelvane/+/state"));
    return client;
}

} // namespace Stations

// Skips the current test when the broker cannot be started here.
#define SKELVANE_REQUIRE_MOSQUITTO()                                                               \
    do {                                                                                           \
        if (!TestBroker::available())                                                              \
            GTEST_SKIP() << "mosquitto is not installed (scripts/install-deps installs it)";       \
    } while (0)
