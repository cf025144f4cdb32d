// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/BrokerOptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <QHash>
#include <QList>

#include <functional>
#include <memory>

class Clock;
class QSocketNotifier;
struct mosquitto;
struct mosquitto_message;

// A station's connection to its broker, run on the event loop: libmosquitto's socket is watched
// by socket notifiers and its keep-alive by tick(), so nothing here waits. The session is kept by
// the broker between connections (client id "skelvane-<station>", clean session off); the last
// will marks the station "offline" on its state topic, and it says "online" there once connected.
// Jobs arrive from skelvane/<station>/jobs at QoS 1. A lost connection is tried again after 1 s,
// then after twice as long each time up to 60 s.
//
// A job is acknowledged only once the job handler has recorded it: libmosquitto runs in its
// "threaded" mode, where it queues what it sends instead of writing it at once, so the PUBACK it
// queues for a message leaves with the next write, after the handler has returned. A handler that
// could not record the job drops the connection with the PUBACK unsent, and the broker sends the
// job again on the next connection. Events published while offline wait in an outbox.
class BrokerConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrokerConnection)
public:
    enum class State {
        Off,        // not started, or stopped
        Resolving,  // looking up the broker's address
        Connecting, // waiting for the broker to take the connection
        Online,
        Waiting, // the connection failed or was lost: trying again at retryAt()
    };
    Q_ENUM(State)

    static constexpr qint64 FirstRetryMs = 1000;
    static constexpr qint64 LastRetryMs = 60 * 1000;

    explicit BrokerConnection(const Clock& clock, QObject* parent = nullptr);
    ~BrokerConnection() override;

    // Connects with `options`, dropping any connection there was.
    void start(const BrokerOptions& options);
    // Says "offline" and leaves the broker; the session stays with it for the next start().
    void stop();

    State state() const { return m_state; }
    QDateTime retryAt() const { return m_retryAt; }
    // Why the last attempt failed or the connection was lost, in plain words (no password).
    QString problem() const { return m_problem; }

    // Called for each job from the jobs topic, from within libmosquitto's handling of the
    // message; true once the job is recorded (or refused for good). False: it could not be
    // recorded, and the broker is to send it again.
    using JobHandler = std::function<bool(const QByteArray& payload)>;
    void setJobHandler(JobHandler handler) { m_handler = std::move(handler); }

    // Publishes on skelvane/<station>/`leaf` at QoS 1; while offline it waits in the outbox (the
    // oldest give way beyond MaxOutbox). delivered(`tag`) follows once the broker has it.
    void publish(const char* leaf, const QByteArray& payload, const QString& tag = {});
    qsizetype outboxSize() const { return m_outbox.size(); }
    static constexpr qsizetype MaxOutbox = 10000;

    // Keeps the connection alive and starts the next attempt when it is due. Called by a timer
    // every second; tests call it after moving their clock.
    void tick();

Q_SIGNALS:
    void stateChanged(BrokerConnection::State state);
    // The broker acknowledged a message published with a non-empty tag.
    void delivered(const QString& tag);

private:
    static void onConnect(mosquitto* client, void* self, int result);
    static void onDisconnect(mosquitto* client, void* self, int result);
    static void onMessage(mosquitto* client, void* self, const mosquitto_message* message);
    static void onPublish(mosquitto* client, void* self, int messageId);

    struct Outgoing {
        QByteArray topic;
        QByteArray payload;
        bool retain = false;
        QString tag;
    };
    bool makeClient();
    void destroyClient();
    void send(const Outgoing& message);
    void flushOutbox();
    void abandon();

    void connectTo(const QString& address);
    void connected(int result);
    void lost(const QString& why);
    void watchSocket();
    void unwatchSocket();
    void readable();
    void writable();
    void checkWrite();
    void setState(State state);
    void waitToRetry();

    const Clock& m_clock;
    BrokerOptions m_options;
    mosquitto* m_client = nullptr;
    std::unique_ptr<QSocketNotifier> m_read;
    std::unique_ptr<QSocketNotifier> m_write;
    QTimer m_timer;
    State m_state = State::Off;
    QDateTime m_retryAt;
    qint64 m_nextDelayMs = FirstRetryMs;
    int m_lookupId = -1;
    QString m_problem;
    JobHandler m_handler;
    QList<Outgoing> m_outbox;
    QHash<int, QString> m_tags; // message id -> tag, until the broker acknowledges
    // The handler could not record a job: the connection goes without its acknowledgement.
    bool m_abandon = false;
};
