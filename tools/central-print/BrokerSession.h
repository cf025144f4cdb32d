// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

struct CentralPrintOptions;
struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

// One MQTT 5 connection of the central side, driven step by step: connect, subscribe, publish at
// QoS 1 until the broker has acknowledged, take the messages that arrive. A command-line tool
// may wait, so each step runs libmosquitto's loop until it is done or the deadline passes.
class BrokerSession final {
public:
    enum class Result { Done, Refused, TimedOut };

    explicit BrokerSession(const CentralPrintOptions& options);
    ~BrokerSession();
    Q_DISABLE_COPY_MOVE(BrokerSession)

    Result connect(const QDeadlineTimer& deadline);
    Result subscribe(const QByteArray& topic, const QDeadlineTimer& deadline);
    // Hands one payload to the client at QoS 1; the broker's answer comes with a later step.
    Result publish(const QByteArray& topic, const QByteArray& payload);
    // Done once no more than `most` publications wait for the broker's PUBACK, none refused.
    Result waitForAcknowledgements(qsizetype most, const QDeadlineTimer& deadline);
    // The next message of a subscribed topic, or nothing with `result` set.
    std::optional<QByteArray> nextMessage(const QDeadlineTimer& deadline, Result& result);
    void disconnect();

    // Why the last step was refused; never holds the password.
    QString problem() const { return m_problem; }

private:
    // One turn of the client's loop; false (with the problem set) when the connection failed.
    bool turn(const QDeadlineTimer& deadline);
    template <typename Done> Result runUntil(Done done, const QDeadlineTimer& deadline);

    static void onConnect(mosquitto*, void* self, int reason, int flags, const mqtt5__property*);
    static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted,
                            const mqtt5__property*);
    static void onPublish(mosquitto*, void* self, int mid, int reason, const mqtt5__property*);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message,
                          const mqtt5__property*);

    const CentralPrintOptions& m_options;
    mosquitto* m_client = nullptr;
    bool m_connected = false;
    QString m_problem;
    int m_subscription = -1;
    bool m_subscribed = false;
    QSet<int> m_unacknowledged;
    QByteArrayList m_messages;
};
