// SPDX-License-Identifier: GPL-3.0-or-later
#include "BrokerSession.h"

#include "CentralPrintOptions.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>
#include <cerrno>

namespace {

// Drives a libmosquitto MQTT 5 client for a command-line tool. The constructor creates the client
// with a unique id and registers four static callbacks, which get the session back as user data
// and report only through member fields: connected and subscribed flags, the set of unacknowledged
// message ids, the queue of received payloads, and a problem text. connect, subscribe,
// waitForAcknowledgements and nextMessage each start an operation and then run the network loop
// through runUntil. The loop ends when a callback meets the condition, when a problem is set, or
// when the deadline passes. connect must succeed first, and publish only queues a message, so
// callers wait for its acknowledgement separately.
QString text(int code) {
    return QString::fromUtf8(mosquitto_strerror(code));
}
// Turns an MQTT 5 reason code into the library's text for it.
QString reasonText(int reason) {
    return QString::fromUtf8(mosquitto_reason_string(reason));
}

} // namespace

// mosquitto_lib_init here is paired with mosquitto_lib_cleanup in the destructor.
BrokerSession::BrokerSession(const CentralPrintOptions& options) : m_options(options) {
    mosquitto_lib_init();
    // A client id of its own, so that two runs at once never push each other off the broker.
    const QByteArray id = "central-print-" +
                          QByteArray::number(QCoreApplication::applicationPid()) + '-' +
                          QByteArray::number(QRandomGenerator::system()->generate(), 16);
    // Passing this as user data is how the static callbacks find the session.
    m_client = mosquitto_new(id.constData(), true, this);
    // Set before connecting so that the session speaks MQTT 5, whose PUBACK reason codes onPublish
    // reads.
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(m_client, &BrokerSession::onConnect);
    mosquitto_subscribe_v5_callback_set(m_client, &BrokerSession::onSubscribe);
    mosquitto_publish_v5_callback_set(m_client, &BrokerSession::onPublish);
    mosquitto_message_v5_callback_set(m_client, &BrokerSession::onMessage);
}

BrokerSession::~BrokerSession() {
    mosquitto_destroy(m_client);
    mosquitto_lib_cleanup();
}

// With an empty password no password is passed at all. A TLS setup error is reported before any
// connection is tried.
BrokerSession::Result BrokerSession::connect(const QDeadlineTimer& deadline) {
    const QByteArray user = m_options.user.toUtf8();
    const QByteArray password = m_options.password.toUtf8();
    mosquitto_username_pw_set(m_client, user.constData(),
                              m_options.password.isEmpty() ? nullptr : password.constData());
    if (m_options.tls) {
        const QByteArray caFile = m_options.caFile.toLocal8Bit();
        // Without a CA file the operating system's certificates are used; otherwise only the given
        // file is used.
        const int rc = caFile.isEmpty()
                           ? mosquitto_int_option(m_client, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                           : mosquitto_tls_set(m_client, caFile.constData(), nullptr, nullptr,
                                               nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            m_problem = QStringLiteral("cannot use the CA certificate: %1").arg(text(rc));
            return Result::Refused;
        }
    }
    const QByteArray host = m_options.host.toUtf8();
    // The keepalive is 60 seconds. A success here only means the socket is up; the broker's answer
    // arrives in onConnect during runUntil.
    const int rc = mosquitto_connect(m_client, host.constData(), m_options.port, 60);
    if (rc != MOSQ_ERR_SUCCESS) {
        // MOSQ_ERR_ERRNO means the real cause is in errno, so the system's error text is used
        // instead.
        const QString why = rc == MOSQ_ERR_ERRNO ? qt_error_string(errno) : text(rc);
        m_problem = QStringLiteral("cannot reach the broker at %1:%2: %3")
                        .arg(m_options.host)
                        .arg(m_options.port)
                        .arg(why);
        return Result::Refused;
    }
    return runUntil([this] { return m_connected; }, deadline);
}

BrokerSession::Result BrokerSession::subscribe(const QByteArray& topic,
                                               const QDeadlineTimer& deadline) {
    // Cleared so that the flag from an earlier subscription cannot end this wait at once.
    m_subscribed = false;
    // QoS 1. m_subscription receives the message id that onSubscribe matches against.
    const int rc =
        mosquitto_subscribe_v5(m_client, &m_subscription, topic.constData(), 1, 0, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
        m_problem =
            QStringLiteral("cannot subscribe to %1: %2").arg(QString::fromUtf8(topic), text(rc));
        return Result::Refused;
    }
    return runUntil([this] { return m_subscribed; }, deadline);
}

// QoS 1 and not retained. The id stays unacknowledged until onPublish removes it, and this method
// never waits.
BrokerSession::Result BrokerSession::publish(const QByteArray& topic, const QByteArray& payload) {
    int mid = 0;
    const int rc = mosquitto_publish_v5(m_client, &mid, topic.constData(), int(payload.size()),
                                        payload.constData(), 1, false, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
        m_problem =
            QStringLiteral("cannot publish to %1: %2").arg(QString::fromUtf8(topic), text(rc));
        return Result::Refused;
    }
    m_unacknowledged.insert(mid);
    return Result::Done;
}

BrokerSession::Result BrokerSession::waitForAcknowledgements(qsizetype most,
                                                             const QDeadlineTimer& deadline) {
    // most = 0 waits for every publication; a larger value lets that many stay in flight.
    return runUntil([this, most] { return m_unacknowledged.size() <= most; }, deadline);
}

std::optional<QByteArray> BrokerSession::nextMessage(const QDeadlineTimer& deadline,
                                                     Result& result) {
    // result tells a timeout apart from a refusal when no payload is returned.
    result = runUntil([this] { return !m_messages.isEmpty(); }, deadline);
    if (result != Result::Done)
        return std::nullopt;
    // Payloads come out in the order onMessage queued them.
    return m_messages.takeFirst();
}

void BrokerSession::disconnect() {
    // A DISCONNECT is sent only after a successful CONNACK.
    if (m_connected)
        mosquitto_disconnect(m_client);
    m_connected = false;
}

template <typename Done>
BrokerSession::Result BrokerSession::runUntil(Done done, const QDeadlineTimer& deadline) {
    // Clearing first stops an old problem from ending this wait; callbacks during the loop may set
    // a new one.
    m_problem.clear();
    while (!done()) {
        if (!m_problem.isEmpty())
            return Result::Refused;
        if (deadline.hasExpired())
            return Result::TimedOut;
        if (!turn(deadline))
            return Result::Refused;
    }
    // A turn can meet the condition and set a problem together, such as a refused PUBACK that
    // still removes its id, and that counts as Refused.
    return m_problem.isEmpty() ? Result::Done : Result::Refused;
}

bool BrokerSession::turn(const QDeadlineTimer& deadline) {
    // Each turn waits between 1 and 500 ms, so the deadline is checked at least twice a second:
    // 2300 ms remaining gives 500, 40 gives 40.
    const int waitMs = int(std::clamp<qint64>(deadline.remainingTime(), 1, 500));
    const int rc = mosquitto_loop(m_client, waitMs, 1);
    if (rc == MOSQ_ERR_SUCCESS)
        return true;
    // Keeps the more specific problem a callback may already have set.
    if (m_problem.isEmpty())
        m_problem = QStringLiteral("lost the connection to the broker: %1")
                        .arg(rc == MOSQ_ERR_ERRNO ? qt_error_string(errno) : text(rc));
    return false;
}

void BrokerSession::onConnect(mosquitto*, void* self, int reason, int, const mqtt5__property*) {
    auto* session = static_cast<BrokerSession*>(self);
    if (reason == MQTT_RC_SUCCESS) {
        session->m_connected = true;
        return;
    }
    // Leaving m_connected false and setting a problem makes connect return Refused.
    session->m_problem =
        QStringLiteral("the broker refused the connection: %1").arg(reasonText(reason));
}

void BrokerSession::onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted,
                                const mqtt5__property*) {
    auto* session = static_cast<BrokerSession*>(self);
    // SUBACKs for other message ids are ignored.
    if (mid != session->m_subscription)
        return;
    // MQTT 5 codes from 0x80 up are failures. With no code at all, an unspecified error is
    // reported.
    if (count < 1 || granted[0] >= 0x80) {
        session->m_problem = QStringLiteral("the broker refused the subscription: %1")
                                 .arg(reasonText(count < 1 ? MQTT_RC_UNSPECIFIED : granted[0]));
        return;
    }
    session->m_subscribed = true;
}

void BrokerSession::onPublish(mosquitto*, void* self, int mid, int reason, const mqtt5__property*) {
    auto* session = static_cast<BrokerSession*>(self);
    // The id is removed whatever the reason, so waiting ends and the problem decides the result.
    session->m_unacknowledged.remove(mid);
    // MQTT 5 tells a refused publication in its PUBACK. With no subscriber at all, no station
    // has ever taken this topic: the broker keeps nothing for it, and the job is gone.
    if (reason == MQTT_RC_NO_MATCHING_SUBSCRIBERS)
        session->m_problem = QStringLiteral(
            "the broker dropped the job: no station has ever subscribed to its topic");
    else if (reason >= 0x80)
        session->m_problem =
            QStringLiteral("the broker refused the job: %1").arg(reasonText(reason));
}

void BrokerSession::onMessage(mosquitto*, void* self, const mosquitto_message* message,
                              const mqtt5__property*) {
    auto* session = static_cast<BrokerSession*>(self);
    // Only the payload bytes are queued, in arrival order; the topic is not kept.
    session->m_messages.append(
        QByteArray(static_cast<const char*>(message->payload), message->payloadlen));
}
