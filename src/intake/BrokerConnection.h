// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/BrokerOptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimer>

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
// libmosquitto 2.0 acknowledges a QoS 1 message itself, before jobReceived() is emitted; it has
// no way to hold the acknowledgement back. A job is therefore safe only once its receiver has
// recorded it (by its key) before returning, and the sender's key makes a repeat harmless.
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

    // Publishes on skelvane/<station>/`leaf` at QoS 1. False while not online.
    bool publish(const char* leaf, const QByteArray& payload, bool retain = false);

    // Keeps the connection alive and starts the next attempt when it is due. Called by a timer
    // every second; tests call it after moving their clock.
    void tick();

Q_SIGNALS:
    void stateChanged(BrokerConnection::State state);
    // A job from the station's jobs topic. Emitted from within libmosquitto's handling of the
    // message: a receiver that records it before returning has it before the next read.
    void jobReceived(int messageId, const QByteArray& payload);

private:
    static void onConnect(mosquitto* client, void* self, int result);
    static void onDisconnect(mosquitto* client, void* self, int result);
    static void onMessage(mosquitto* client, void* self, const mosquitto_message* message);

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
};
