// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/HttpConnection.h"
#include "web/HttpMessage.h"

#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTimer>

#include <memory>

// The web service's listener: loopback only (IPv4 and IPv6) on one port, one HttpConnection per
// client, at most `maxConnections` at once; further clients wait in the listen queue.
class HttpServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpServer)
public:
    struct Limits {
        HttpConnection::Limits connection;
        int maxConnections = 1000;
    };

    explicit HttpServer(std::unique_ptr<HttpRequestHandler> handler, QObject* parent = nullptr);
    HttpServer(std::unique_ptr<HttpRequestHandler> handler, const Limits& limits,
               QObject* parent = nullptr);
    ~HttpServer() override;

    // Set before listen(); 0 takes any free port (serverPort() tells which).
    void setPort(quint16 port) { m_port = port; }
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
    // `force`: set the listeners even when the limit has not been crossed.
    void updateAccepting(bool force = false);
    void sweep();

    std::unique_ptr<HttpRequestHandler> m_handler;
    Limits m_limits;
    quint16 m_port = 6632;
    Listener* m_ipv4;
    Listener* m_ipv6;
    QSet<HttpConnection*> m_connections;
    QTimer m_sweep; // runs while there are connections
    bool m_paused = false;
};
