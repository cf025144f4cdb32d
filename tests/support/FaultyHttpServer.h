// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

// A small HTTP server on loopback whose answers go wrong or come late, as a bad network or a
// hostile server makes them: every GET is answered 200 with a body of `body` and a Content-Length
// of its size, sent as the mode says.
class FaultyHttpServer {
public:
    enum class Mode {
        CutShort, // a Content-Length of `declaredLength`, then `body` alone, then the close
        Trickle,  // one byte every `intervalMs`
        Held,     // nothing until release(), then the whole answer
    };

    FaultyHttpServer(Mode mode, QByteArray body, qint64 declaredLength = -1, int intervalMs = 1000)
        : m_mode(mode), m_body(std::move(body)),
          m_declared(declaredLength < 0 ? m_body.size() : declaredLength), m_interval(intervalMs) {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { onConnection(); });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    // "http://127.0.0.1:PORT" + pathAndQuery
    QString url(const QString& pathAndQuery) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery);
    }
    // Requests whose header has arrived.
    int requests() const { return m_requests; }

    // Held: answers every request so far, and any later one at once.
    void release() {
        m_released = true;
        for (const QPointer<QTcpSocket>& socket : std::exchange(m_waiting, {})) {
            if (socket)
                answer(socket);
        }
    }

private:
    void onConnection() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto header = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, header] {
                const bool seen = header->contains("\r\n\r\n");
                header->append(socket->readAll());
                if (seen || !header->contains("\r\n\r\n"))
                    return;
                ++m_requests;
                if (m_mode == Mode::Held && !m_released)
                    m_waiting.append(socket);
                else
                    answer(socket);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(m_declared) + "\r\nConnection: close\r\n\r\n");
        if (m_mode != Mode::Trickle) {
            socket->write(m_body);
            socket->disconnectFromHost();
            return;
        }
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
            if (*sent >= m_body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(m_body.mid((*sent)++, 1));
        });
        timer->start(m_interval);
    }

    QTcpServer m_server;
    Mode m_mode;
    QByteArray m_body;
    qint64 m_declared;
    int m_interval;
    int m_requests = 0;
    bool m_released = false;
    QList<QPointer<QTcpSocket>> m_waiting;
};
