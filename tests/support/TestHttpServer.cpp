// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::onConnection);
}

bool TestHttpServer::listen(const QHostAddress& address) {
    return m_server->listen(address, 0);
}

quint16 TestHttpServer::port() const {
    return m_server->serverPort();
}

QString TestHttpServer::url(const QString& pathAndQuery) const {
    return QStringLiteral("http://%1:%2%3")
        .arg(m_server->serverAddress().toString())
        .arg(port())
        .arg(pathAndQuery);
}

void TestHttpServer::setResponse(int status, QByteArray body, QByteArray contentType) {
    m_status = status;
    m_body = std::move(body);
    m_contentType = std::move(contentType);
}

void TestHttpServer::onConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QByteArray requestLine = buffer->left(buffer->indexOf("\r\n"));
            const QList<QByteArray> parts = requestLine.split(' ');
            m_targets.append(parts.value(1));
            if (m_silent)
                return;
            if (m_answer) {
                socket->write(m_answer(parts.value(0), parts.value(1)));
                socket->disconnectFromHost();
                return;
            }
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(m_status) + " Status\r\n";
            reply += "Content-Type: " + m_contentType + "\r\n";
            reply += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
            reply += "Connection: close\r\n\r\n";
            reply += m_body;
            socket->write(reply);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
