// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <chrono>

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

// What a central system does, for tests and benchmarks: a libmosquitto client on a thread of its
// own (its network loop; it reconnects by itself) that publishes at QoS 1 and keeps every message
// of its subscriptions with the moment it came. Everything here may be asked from the test's
// thread at any time.
class TestMqttClient {
public:
    using Clock = std::chrono::steady_clock;
    struct Message {
        QString topic;
        QByteArray payload;
        Clock::time_point arrived;
    };
    struct Options {
        int port = 0;
        QString user = QStringLiteral("central");
        QString password = QStringLiteral("central");
        QString clientId; // empty: one of this process's own
        // MQTT 5 reports why the broker refused a publication (PUBACK reason code); MQTT 3.1.1
        // has a session the broker keeps while the client is away (clean session off).
        bool mqtt5 = false;
        bool keepSession = false; // MQTT 3.1.1 only
    };

    explicit TestMqttClient(Options options);
    ~TestMqttClient();
    TestMqttClient(const TestMqttClient&) = delete;
    TestMqttClient& operator=(const TestMqttClient&) = delete;

    // Subscribes at QoS 1, now and after every reconnection. Call before connect().
    void subscribe(const QString& pattern);
    // Connects and runs the event loop until the broker has taken the connection.
    bool connect(int timeoutMs = 30000);
    bool isConnected() const;
    // Runs the event loop until connected again (after a broker restart).
    bool waitConnected(int timeoutMs = 60000) const;

    // Publishes at QoS 1; the message id, or -1 when libmosquitto refused it.
    int publish(const QString& topic, const QByteArray& payload);
    // Whether the broker acknowledged message `mid`, and the PUBACK's reason code (0: success;
    // MQTT 5 only tells a refusal) or -1 while it has not.
    bool acknowledged(int mid) const { return reasonCode(mid) >= 0; }
    int reasonCode(int mid) const;
    // Runs the event loop until message `mid` is acknowledged or the time is up.
    bool waitAcknowledged(int mid, int timeoutMs = 60000) const;

    // The messages received so far, oldest first, from `from` on.
    QList<Message> messages(qsizetype from = 0) const;
    qsizetype messageCount() const;

private:
    static void onConnect(mosquitto*, void* self, int result, int flags,
                          const mqtt5__property* properties);
    static void onDisconnect(mosquitto*, void* self, int result, const mqtt5__property* properties);
    static void onPublish(mosquitto*, void* self, int mid, int reason,
                          const mqtt5__property* properties);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message,
                          const mqtt5__property* properties);

    Options m_options;
    mosquitto* m_client = nullptr;
    bool m_looping = false;
    mutable QMutex m_mutex;
    QStringList m_subscriptions;
    bool m_connected = false;
    QHash<int, int> m_acknowledged;
    QList<Message> m_messages;
};
