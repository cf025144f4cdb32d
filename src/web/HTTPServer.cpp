// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/HTTPServer.h"

#include "platform/Alerts.h"

#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

// Hands every accepted socket to the server instead of queueing it.
class HTTPServer::Listener final : public QTcpServer {
public:
    explicit Listener(HTTPServer& server) : QTcpServer(&server), m_server(server) {
        // Clients that arrive together, or wait for a free slot, queue here rather than retry.
        setListenBacklogSize(1024);
        // Out of descriptors or the like: the listener pauses itself; try again shortly.
        connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
            QTimer::singleShot(100, this, [this] { m_server.updateAccepting(true); });
        });
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_server.takeConnection(descriptor); }

private:
    HTTPServer& m_server;
};

namespace {
// Every connection is a descriptor; the usual soft limit of 1024 would end accepting before
// the connection limit does.
void raiseDescriptorLimit(int wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= rlim_t(wanted))
        return;
    limit.rlim_cur = std::min<rlim_t>(rlim_t(wanted), limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}
} // namespace

HTTPServer::HTTPServer(std::unique_ptr<Web::RequestHandler> handler, QObject* parent)
    : HTTPServer(std::move(handler), Limits(), parent) {}

HTTPServer::HTTPServer(std::unique_ptr<Web::RequestHandler> handler, const Limits& limits,
                       QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits), m_ipv4(new Listener(*this)),
      m_ipv6(new Listener(*this)) {
    // Deadlines are checked a few times per time-out: precise enough, and cheap for many clients.
    const int shortest =
        std::min(limits.connection.requestTimeoutMs, limits.connection.closeTimeoutMs);
    m_sweep.setInterval(std::clamp(shortest / 8, 20, 1000));
    connect(&m_sweep, &QTimer::timeout, this, &HTTPServer::sweep);
}

HTTPServer::~HTTPServer() {
    // Connections refer to the handler: end them before it goes.
    close();
    const auto connections = findChildren<HTTPConnection*>(Qt::FindDirectChildrenOnly);
    for (HTTPConnection* connection : connections)
        delete connection;
    m_connections.clear();
}

bool HTTPServer::listen() {
    close();
    raiseDescriptorLimit(m_limits.maxConnections + 256);
    if (!m_ipv4->listen(QHostAddress::LocalHost, m_port)) {
        Alerts::show(QStringLiteral("Server Error: ") +
                     QString::number(int(m_ipv4->serverError())));
        return false;
    }
    // Same port on IPv6 loopback; a system without IPv6 serves IPv4 alone.
    if (!m_ipv6->listen(QHostAddress::LocalHostIPv6, m_ipv4->serverPort())) {
        const auto error = m_ipv6->serverError();
        if (error != QAbstractSocket::UnsupportedSocketOperationError &&
            error != QAbstractSocket::SocketAddressNotAvailableError) {
            m_ipv4->close();
            Alerts::show(QStringLiteral("Server Error: ") + QString::number(int(error)));
            return false;
        }
    }
    updateAccepting(true);
    return true;
}

void HTTPServer::close() {
    m_ipv4->close();
    m_ipv6->close();
}

bool HTTPServer::isListening() const {
    return m_ipv4->isListening();
}

quint16 HTTPServer::serverPort() const {
    return m_ipv4->serverPort();
}

void HTTPServer::takeConnection(qintptr descriptor) {
    auto* connection = new HTTPConnection(*m_handler, m_limits.connection, this);
    if (!connection->setSocketDescriptor(descriptor)) {
        delete connection;
        ::close(int(descriptor));
        return;
    }
    m_connections.insert(connection);
    connect(connection, &QObject::destroyed, this, [this, connection] {
        m_connections.remove(connection);
        updateAccepting();
    });
    updateAccepting();
}

void HTTPServer::sweep() {
    // checkDeadline only schedules deletion, so the set does not change under the loop.
    for (HTTPConnection* connection : std::as_const(m_connections))
        connection->checkDeadline();
}

void HTTPServer::updateAccepting(bool force) {
    if (m_connections.isEmpty())
        m_sweep.stop();
    else if (!m_sweep.isActive())
        m_sweep.start();
    const bool pause = m_connections.size() >= m_limits.maxConnections;
    if (pause == m_paused && !force)
        return;
    m_paused = pause;
    for (Listener* listener : {m_ipv4, m_ipv6}) {
        if (!listener->isListening())
            continue;
        if (!pause)
            listener->resumeAccepting();
        else
            listener->pauseAccepting();
    }
}
