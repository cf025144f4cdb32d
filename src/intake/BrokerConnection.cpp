// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/BrokerConnection.h"

#include "platform/Clock.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>

#include <mosquitto.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString errorText(int code) {
    return QString::fromUtf8(mosquitto_strerror(code));
}

} // namespace

BrokerConnection::BrokerConnection(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock) {
    initLibrary();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BrokerConnection::tick);
}

BrokerConnection::~BrokerConnection() {
    unwatchSocket();
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    destroyClient();
}

void BrokerConnection::start(const BrokerOptions& options) {
    stop();
    m_options = options;
    m_problem.clear();
    m_nextDelayMs = FirstRetryMs;
    if (!makeClient()) {
        setState(State::Off);
        return;
    }
    m_retryAt = m_clock.now();
    tick();
}

bool BrokerConnection::makeClient() {
    const QByteArray id = m_options.clientId().toUtf8();
    // Clean session off: the broker keeps the subscription and the jobs queued while away.
    m_client = mosquitto_new(id.constData(), false, this);
    if (!m_client) {
        m_problem = QStringLiteral("The connection to the broker could not be set up.");
        return false;
    }
    // Nothing is written before loop_write(): a message's PUBACK waits until its job is recorded.
    mosquitto_threaded_set(m_client, true);
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_client, &BrokerConnection::onConnect);
    mosquitto_disconnect_callback_set(m_client, &BrokerConnection::onDisconnect);
    mosquitto_message_callback_set(m_client, &BrokerConnection::onMessage);
    mosquitto_publish_callback_set(m_client, &BrokerConnection::onPublish);
    if (!m_options.user.isEmpty())
        mosquitto_username_pw_set(
            m_client, m_options.user.toUtf8().constData(),
            m_options.password.isEmpty() ? nullptr : m_options.password.toUtf8().constData());
    const QByteArray stateTopic = m_options.topic("state").toUtf8();
    mosquitto_will_set(m_client, stateTopic.constData(), 7, "offline", 1, true);
    if (m_options.tls) {
        const QByteArray caFile = m_options.caFile.toUtf8();
        const int rc = m_options.caFile.isEmpty()
                           ? mosquitto_int_option(m_client, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                           : mosquitto_tls_set(m_client, caFile.constData(), nullptr, nullptr,
                                               nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            m_problem = QStringLiteral("The broker's certificate authorities in \"%1\" could not "
                                       "be used: %2")
                            .arg(m_options.caFile, errorText(rc));
            destroyClient();
            return false;
        }
    }
    return true;
}

void BrokerConnection::destroyClient() {
    if (!m_client)
        return;
    mosquitto_destroy(m_client);
    m_client = nullptr;
    // Messages not yet acknowledged are not told as delivered; their events go again.
    m_tags.clear();
}

void BrokerConnection::stop() {
    m_timer.stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (m_client) {
        if (m_state == State::Online) {
            // A clean leave sends no will: say it ourselves. The socket takes these few bytes
            // at once; what it does not take is lost with the connection, as a will would be.
            const QByteArray topic = m_options.topic("state").toUtf8();
            mosquitto_publish(m_client, nullptr, topic.constData(), 7, "offline", 1, true);
            mosquitto_disconnect(m_client);
            mosquitto_loop_write(m_client, 1);
        }
        unwatchSocket();
        destroyClient();
    }
    setState(State::Off);
}

void BrokerConnection::publish(const char* leaf, const QByteArray& payload, const QString& tag) {
    Outgoing message{m_options.topic(leaf).toUtf8(), payload, false, tag};
    if (m_state == State::Online) {
        send(message);
        checkWrite();
        return;
    }
    if (m_outbox.size() >= MaxOutbox)
        m_outbox.removeFirst();
    m_outbox.append(std::move(message));
}

void BrokerConnection::send(const Outgoing& message) {
    int id = 0;
    const int rc =
        mosquitto_publish(m_client, &id, message.topic.constData(), int(message.payload.size()),
                          message.payload.constData(), 1, message.retain);
    if (rc == MOSQ_ERR_SUCCESS && !message.tag.isEmpty())
        m_tags.insert(id, message.tag);
}

void BrokerConnection::flushOutbox() {
    const QList<Outgoing> waiting = std::exchange(m_outbox, {});
    for (const Outgoing& message : waiting)
        send(message);
}

void BrokerConnection::tick() {
    if (!m_client)
        return;
    if (m_state == State::Online || m_state == State::Connecting) {
        // Sends the keep-alive ping when due and notices a broker that stopped answering.
        const int rc = mosquitto_loop_misc(m_client);
        if (rc != MOSQ_ERR_SUCCESS && m_state != State::Waiting)
            lost(errorText(rc));
        // A broker that never answers the connection would otherwise hold it for good.
        else if (m_state == State::Connecting &&
                 m_connectingSince.msecsTo(m_clock.now()) > ConnectTimeoutMs)
            lost(QStringLiteral("the broker did not answer"));
        checkWrite();
        schedule();
        return;
    }
    if (m_state == State::Waiting && m_clock.now() < m_retryAt) {
        schedule();
        return;
    }
    if (m_state == State::Resolving)
        return;
    setState(State::Resolving);
    // libmosquitto would look the name up itself and wait for the answer: look it up here first.
    m_lookupId = QHostInfo::lookupHost(m_options.host, this, [this](const QHostInfo& info) {
        m_lookupId = -1;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            m_problem = QStringLiteral("The broker \"%1\" was not found: %2")
                            .arg(m_options.host, info.errorString());
            waitToRetry();
            return;
        }
        // Over TLS the name is what the certificate is checked against; it is now in the
        // resolver's cache. Without TLS the address found is used as it is.
        connectTo(m_options.tls ? m_options.host : info.addresses().constFirst().toString());
    });
}

void BrokerConnection::connectTo(const QString& address) {
    unwatchSocket();
    m_connectingSince = m_clock.now();
    setState(State::Connecting);
    const QByteArray host = address.toUtf8();
    const int rc = mosquitto_connect_async(m_client, host.constData(), m_options.port,
                                           m_options.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_CONN_PENDING) {
        m_problem = QStringLiteral("Could not connect to the broker at %1:%2: %3")
                        .arg(m_options.host)
                        .arg(m_options.port)
                        .arg(errorText(rc));
        waitToRetry();
        return;
    }
    watchSocket();
}

void BrokerConnection::watchSocket() {
    const int socket = mosquitto_socket(m_client);
    if (socket < 0)
        return;
    m_read = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(m_read.get(), &QSocketNotifier::activated, this, &BrokerConnection::readable);
    m_write = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    connect(m_write.get(), &QSocketNotifier::activated, this, &BrokerConnection::writable);
    checkWrite();
}

void BrokerConnection::unwatchSocket() {
    // The notifiers may be the ones whose signal is running now: they go once it returns.
    for (auto* notifier : {&m_read, &m_write}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
}

void BrokerConnection::readable() {
    if (!m_client)
        return;
    const int rc = mosquitto_loop_read(m_client, 1);
    if (m_abandon) {
        abandon();
        return;
    }
    if (rc != MOSQ_ERR_SUCCESS && (m_state == State::Online || m_state == State::Connecting))
        lost(errorText(rc));
    checkWrite();
}

// The socket closes with the queued PUBACK unsent: the broker keeps the message for the session
// and sends it again once the station is back.
void BrokerConnection::abandon() {
    m_abandon = false;
    m_problem = QStringLiteral("A job could not be recorded; the broker will send it again.");
    unwatchSocket();
    destroyClient();
    if (!makeClient()) {
        setState(State::Off);
        return;
    }
    waitToRetry();
}

void BrokerConnection::writable() {
    if (!m_client)
        return;
    const int rc = mosquitto_loop_write(m_client, 1);
    if (rc != MOSQ_ERR_SUCCESS && (m_state == State::Online || m_state == State::Connecting))
        lost(errorText(rc));
    checkWrite();
}

void BrokerConnection::checkWrite() {
    if (m_write && m_client)
        m_write->setEnabled(mosquitto_want_write(m_client));
}

void BrokerConnection::onConnect(mosquitto*, void* self, int result) {
    static_cast<BrokerConnection*>(self)->connected(result);
}

void BrokerConnection::connected(int result) {
    if (result != 0) {
        m_problem = QStringLiteral("The broker refused the connection: %1")
                        .arg(QString::fromUtf8(mosquitto_connack_string(result)));
        unwatchSocket();
        mosquitto_disconnect(m_client);
        waitToRetry();
        return;
    }
    m_problem.clear();
    m_nextDelayMs = FirstRetryMs;
    setState(State::Online);
    const QByteArray jobs = m_options.topic("jobs").toUtf8();
    mosquitto_subscribe(m_client, nullptr, jobs.constData(), 1);
    send({m_options.topic("state").toUtf8(), QByteArrayLiteral("online"), true, {}});
    flushOutbox();
    checkWrite();
}

void BrokerConnection::onDisconnect(mosquitto*, void* self, int result) {
    auto* connection = static_cast<BrokerConnection*>(self);
    if (connection->m_state == State::Online || connection->m_state == State::Connecting)
        connection->lost(errorText(result == 0 ? MOSQ_ERR_CONN_LOST : result));
}

void BrokerConnection::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* connection = static_cast<BrokerConnection*>(self);
    // Once one job could not be recorded, none after it on this connection is taken either.
    if (connection->m_abandon || !connection->m_handler)
        return;
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    if (!connection->m_handler(payload))
        connection->m_abandon = true;
}

void BrokerConnection::onPublish(mosquitto*, void* self, int messageId) {
    auto* connection = static_cast<BrokerConnection*>(self);
    const QString tag = connection->m_tags.take(messageId);
    if (!tag.isEmpty())
        Q_EMIT connection->delivered(tag);
}

void BrokerConnection::lost(const QString& why) {
    if (m_problem.isEmpty())
        m_problem = QStringLiteral("The connection to the broker was lost: %1").arg(why);
    unwatchSocket();
    waitToRetry();
}

void BrokerConnection::waitToRetry() {
    m_retryAt = m_clock.now().addMSecs(m_nextDelayMs);
    m_nextDelayMs = std::min(m_nextDelayMs * 2, LastRetryMs);
    setState(State::Waiting);
}

// An idle connection wakes only to keep itself alive: twice per keep-alive period while connected
// (libmosquitto pings once a period has passed without traffic, and the broker gives up after one
// and a half), at the next attempt while waiting, never while off or looking the broker up.
void BrokerConnection::schedule() {
    switch (m_state) {
    case State::Online:
    case State::Connecting:
        m_timer.start(std::max(1, m_options.keepAliveSeconds * 1000 / 2));
        break;
    case State::Waiting:
        m_timer.start(int(std::clamp<qint64>(m_clock.now().msecsTo(m_retryAt), 0, LastRetryMs)));
        break;
    case State::Off:
    case State::Resolving:
        m_timer.stop();
        break;
    }
}

void BrokerConnection::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    schedule();
    Q_EMIT stateChanged(state);
}
