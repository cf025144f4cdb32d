// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/HTTPConnection.h"
#include "web/HttpMessage.h"

#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTimer>

#include <memory>

// The web service's listener: loopback only (IPv4 and IPv6) on one port, one HTTPConnection per
// client, at most `maxConnections` at once; further clients wait in the listen queue.
class HTTPServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HTTPServer)
public:
    struct Limits {
        HTTPConnection::Limits connection;
        int maxConnections = 1000;
    };

    explicit HTTPServer(std::unique_ptr<Web::RequestHandler> handler, QObject* parent = nullptr);
    HTTPServer(std::unique_ptr<Web::RequestHandler> handler, const Limits& limits,
               QObject* parent = nullptr);
    ~HTTPServer() override;

    // Set before listen(); 0 takes any free port (serverPort() tells which).
    void setPort(quint16 port) { m_port = port; }
    // Starts listening anew on the port; a failure is told to the user as "Server Error: " and
    // the error code. Returns whether the server listens.
    bool listen();
    // Stops taking new clients; connections in progress are answered.
    void close();
    bool isListening() const;
    quint16 serverPort() const;

    int connectionCount() const { return int(m_connections.size()); }

private:
    class Listener;

    void takeConnection(qintptr descriptor);
    // `force`: set the listeners even when the limit has not been crossed.
    void updateAccepting(bool force = false);
    void sweep();

    std::unique_ptr<Web::RequestHandler> m_handler;
    Limits m_limits;
    quint16 m_port = 6632;
    Listener* m_ipv4;
    Listener* m_ipv6;
    QSet<HTTPConnection*> m_connections;
    QTimer m_sweep; // runs while there are connections
    bool m_paused = false;
};
