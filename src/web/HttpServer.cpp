// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/HttpServer.h"

#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Hands every accepted socket to the server instead of queueing it.
class HttpServer::Listener final : public QTcpServer {
public:
    explicit Listener(HttpServer& server) : QTcpServer(&server), m_server(server) {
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
    HttpServer& m_server;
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

HttpServer::HttpServer(std::unique_ptr<HttpRequestHandler> handler, QObject* parent)
    : HttpServer(std::move(handler), Limits(), parent) {}

HttpServer::HttpServer(std::unique_ptr<HttpRequestHandler> handler, const Limits& limits,
                       QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits), m_ipv4(new Listener(*this)),
      m_ipv6(new Listener(*this)), m_bodies(limits.bodyBytesInMemory) {
    // Deadlines are checked a few times per time-out: precise enough, and cheap for many clients.
    const int shortest =
        std::min(limits.connection.requestTimeoutMs, limits.connection.closeTimeoutMs);
    m_sweep.setInterval(std::clamp(shortest / 8, 20, 1000));
    connect(&m_sweep, &QTimer::timeout, this, &HttpServer::sweep);
    // The allocator keeps what large bodies leave behind for later use, which may never come; a
    // service that idles most of the day should give it back. Run from the event loop, after the
    // connection's own buffers are gone too.
    m_trim.setSingleShot(true);
    m_trim.setInterval(0);
#ifdef __GLIBC__
    connect(&m_trim, &QTimer::timeout, this, [] { malloc_trim(0); });
#endif
}

HttpServer::~HttpServer() {
    // Connections refer to the handler: end them before it goes.
    close();
    const auto connections = findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly);
    for (HttpConnection* connection : connections)
        delete connection;
    m_connections.clear();
}

bool HttpServer::listen() {
    close();
    raiseDescriptorLimit(m_limits.maxConnections + 256);
    if (!m_ipv4->listen(QHostAddress::LocalHost, m_port)) {
        Q_EMIT listenFailed(int(m_ipv4->serverError()));
        return false;
    }
    // Same port on IPv6 loopback; a system without IPv6 serves IPv4 alone.
    if (!m_ipv6->listen(QHostAddress::LocalHostIPv6, m_ipv4->serverPort())) {
        const auto error = m_ipv6->serverError();
        if (error != QAbstractSocket::UnsupportedSocketOperationError &&
            error != QAbstractSocket::SocketAddressNotAvailableError) {
            m_ipv4->close();
            Q_EMIT listenFailed(int(error));
            return false;
        }
    }
    updateAccepting(true);
    return true;
}

void HttpServer::close() {
    m_ipv4->close();
    m_ipv6->close();
}

bool HttpServer::isListening() const {
    return m_ipv4->isListening();
}

quint16 HttpServer::serverPort() const {
    return m_ipv4->serverPort();
}

void HttpServer::takeConnection(qintptr descriptor) {
    auto* connection = new HttpConnection(*m_handler, m_bodies, m_limits.connection, this);
    if (!connection->setSocketDescriptor(descriptor)) {
        delete connection;
        ::close(int(descriptor));
        return;
    }
    // Clients that connect and say nothing must not keep everyone else waiting: at the limit a
    // newcomer takes the place of the oldest of them, as busy web servers do. When none is
    // silent after all (its bytes were on their way), the newcomer is let in over the limit and
    // the listeners pause.
    if (m_connections.size() >= m_limits.maxConnections)
        dropOldestSilent();
    m_connections.insert(connection);
    m_silent.append(connection);
    connect(connection, &HttpConnection::requestBegun, this, [this, connection] {
        forgetSilent(connection);
        updateAccepting();
    });
    connect(connection, &QObject::destroyed, this, [this, connection] {
        m_connections.remove(connection);
        forgetSilent(connection);
        if (m_bodies.takeLargeReturned())
            m_trim.start();
        updateAccepting();
    });
    updateAccepting();
}

void HttpServer::dropOldestSilent() {
    while (!m_silent.isEmpty()) {
        HttpConnection* oldest = m_silent.takeFirst();
        if (oldest->hasSentNothing()) {
            m_connections.remove(oldest);
            oldest->drop();
            return;
        }
    }
}

void HttpServer::forgetSilent(HttpConnection* connection) {
    // The one that speaks is most often the newest.
    const qsizetype at = m_silent.lastIndexOf(connection);
    if (at >= 0)
        m_silent.removeAt(at);
}

void HttpServer::sweep() {
    // checkDeadline only schedules deletion, so the set does not change under the loop.
    for (HttpConnection* connection : std::as_const(m_connections))
        connection->checkDeadline();
}

void HttpServer::updateAccepting(bool force) {
    if (m_connections.isEmpty())
        m_sweep.stop();
    else if (!m_sweep.isActive())
        m_sweep.start();
    // A silent connection can still make room for a new client.
    const bool pause = m_connections.size() >= m_limits.maxConnections && m_silent.isEmpty();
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
