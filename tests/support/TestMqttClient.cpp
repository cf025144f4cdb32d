// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestMqttClient.h"

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <mosquitto.h>

#include <atomic>
#include <mutex>

namespace {

QString ownClientId() {
    static std::atomic<int> serial = 0;
    return QStringLiteral("test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
}

} // namespace

TestMqttClient::TestMqttClient(Options options) : m_options(std::move(options)) {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
    if (m_options.clientId.isEmpty())
        m_options.clientId = ownClientId();
    const bool clean = m_options.mqtt5 || !m_options.keepSession;
    m_client = mosquitto_new(m_options.clientId.toUtf8().constData(), clean, this);
    if (!m_client)
        return;
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION,
                         m_options.mqtt5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    mosquitto_username_pw_set(m_client, m_options.user.toUtf8().constData(),
                              m_options.password.toUtf8().constData());
    mosquitto_connect_v5_callback_set(m_client, &TestMqttClient::onConnect);
    mosquitto_disconnect_v5_callback_set(m_client, &TestMqttClient::onDisconnect);
    mosquitto_publish_v5_callback_set(m_client, &TestMqttClient::onPublish);
    mosquitto_message_v5_callback_set(m_client, &TestMqttClient::onMessage);
    // A broker restart takes a second or two: try again soon.
    mosquitto_reconnect_delay_set(m_client, 1, 2, false);
    // Sends every publication of a burst without waiting for earlier acknowledgements.
    mosquitto_int_option(m_client, MOSQ_OPT_SEND_MAXIMUM, 65535);
    mosquitto_max_inflight_messages_set(m_client, 0);
}

TestMqttClient::~TestMqttClient() {
    if (!m_client)
        return;
    mosquitto_disconnect(m_client);
    if (m_looping)
        mosquitto_loop_stop(m_client, false);
    mosquitto_destroy(m_client);
}

void TestMqttClient::subscribe(const QString& pattern) {
    QMutexLocker lock(&m_mutex);
    m_subscriptions.append(pattern);
}

bool TestMqttClient::connect(int timeoutMs) {
    if (!m_client)
        return false;
    if (mosquitto_connect_async(m_client, "127.0.0.1", m_options.port, 30) != MOSQ_ERR_SUCCESS)
        return false;
    m_looping = mosquitto_loop_start(m_client) == MOSQ_ERR_SUCCESS;
    return m_looping && waitConnected(timeoutMs);
}

bool TestMqttClient::isConnected() const {
    QMutexLocker lock(&m_mutex);
    return m_connected;
}

bool TestMqttClient::waitConnected(int timeoutMs) const {
    return spinUntil([this] { return isConnected(); }, timeoutMs);
}

int TestMqttClient::publish(const QString& topic, const QByteArray& payload) {
    int mid = -1;
    const int rc = mosquitto_publish(m_client, &mid, topic.toUtf8().constData(),
                                     int(payload.size()), payload.constData(), 1, false);
    return rc == MOSQ_ERR_SUCCESS ? mid : -1;
}

int TestMqttClient::reasonCode(int mid) const {
    QMutexLocker lock(&m_mutex);
    return m_acknowledged.value(mid, -1);
}

bool TestMqttClient::waitAcknowledged(int mid, int timeoutMs) const {
    return spinUntil([this, mid] { return acknowledged(mid); }, timeoutMs);
}

QList<TestMqttClient::Message> TestMqttClient::messages(qsizetype from) const {
    QMutexLocker lock(&m_mutex);
    return m_messages.mid(from);
}

qsizetype TestMqttClient::messageCount() const {
    QMutexLocker lock(&m_mutex);
    return m_messages.size();
}

void TestMqttClient::onConnect(mosquitto* client, void* self, int result, int,
                               const mqtt5__property*) {
    auto* that = static_cast<TestMqttClient*>(self);
    if (result != 0)
        return;
    QMutexLocker lock(&that->m_mutex);
    for (const QString& pattern : std::as_const(that->m_subscriptions))
        mosquitto_subscribe(client, nullptr, pattern.toUtf8().constData(), 1);
    that->m_connected = true;
}

void TestMqttClient::onDisconnect(mosquitto*, void* self, int, const mqtt5__property*) {
    auto* that = static_cast<TestMqttClient*>(self);
    QMutexLocker lock(&that->m_mutex);
    that->m_connected = false;
}

void TestMqttClient::onPublish(mosquitto*, void* self, int mid, int reason,
                               const mqtt5__property*) {
    auto* that = static_cast<TestMqttClient*>(self);
    QMutexLocker lock(&that->m_mutex);
    that->m_acknowledged.insert(mid, reason);
}

void TestMqttClient::onMessage(mosquitto*, void* self, const mosquitto_message* message,
                               const mqtt5__property*) {
    auto* that = static_cast<TestMqttClient*>(self);
    Message received{QString::fromUtf8(message->topic),
                     QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
                     Clock::now()};
    QMutexLocker lock(&that->m_mutex);
    that->m_messages.append(std::move(received));
}
