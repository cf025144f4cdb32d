// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/HttpConnection.h"
#include "web/HttpMessage.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTimer>

#include <memory>

// The web service's listener: loopback only (IPv4 and IPv6) on one port, one HttpConnection per
// client, at most `maxConnections` at once. At the limit a new client takes the place of the
// oldest one that has sent nothing yet; while every client is busy, further clients wait in the
// listen queue.
class HttpServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpServer)
public:
    struct Limits {
        HttpConnection::Limits connection;
        int maxConnections = 1000;
        // The request bodies all connections may hold at once; a body that does not fit is
        // refused as too large.
        qsizetype bodyBytesInMemory = 256 * 1024 * 1024;
    };

    explicit HttpServer(std::unique_ptr<HttpRequestHandler> handler, QObject* parent = nullptr);
    HttpServer(std::unique_ptr<HttpRequestHandler> handler, const Limits& limits,
               QObject* parent = nullptr);
    ~HttpServer() override;

    // Set before listen(); 0 takes any free port (serverPort() tells which).
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    // Starts listening anew on the port. Returns whether the server listens; a failure is also
    // announced with the socket error's code.
    bool listen();
    // Stops taking new clients; connections in progress are answered.
    void close();
    bool isListening() const;
    quint16 serverPort() const;

    int connectionCount() const { return int(m_connections.size()); }

Q_SIGNALS:
    void listenFailed(int socketError);

private:
    class Listener;

    void takeConnection(qintptr descriptor);
    void dropOldestSilent();
    void forgetSilent(HttpConnection* connection);
    // `force`: set the listeners even when the limit has not been crossed.
    void updateAccepting(bool force = false);
    void sweep();

    std::unique_ptr<HttpRequestHandler> m_handler;
    Limits m_limits;
    quint16 m_port = 6632;
    Listener* m_ipv4;
    Listener* m_ipv6;
    QSet<HttpConnection*> m_connections;
    // Connections that have sent nothing yet, oldest first.
    QList<HttpConnection*> m_silent;
    HttpConnection::BodyBudget m_bodies;
    QTimer m_trim;  // hands freed memory back to the system once a large body is gone
    QTimer m_sweep; // runs while there are connections
    bool m_paused = false;
};
