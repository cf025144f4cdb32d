// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/StaticFileServer.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <utility>

namespace {
QByteArray contentType(const QString& path) {
    if (path.endsWith(QStringLiteral(".html")))
        return "text/html; charset=utf-8";
    if (path.endsWith(QStringLiteral(".js")) || path.endsWith(QStringLiteral(".mjs")))
        return "text/javascript; charset=utf-8";
    if (path.endsWith(QStringLiteral(".css")))
        return "text/css; charset=utf-8";
    return "application/octet-stream";
}

QByteArray reply(const QByteArray& status, const QByteArray& type, const QByteArray& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}
} // namespace

StaticFileServer::StaticFileServer(QString root, QStringList shared, QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_root(std::move(root)),
      m_shared(std::move(shared)) {
    connect(m_server, &QTcpServer::newConnection, this, &StaticFileServer::onConnection);
}

bool StaticFileServer::listen(const QHostAddress& address) {
    return m_server->listen(address, 0);
}

QString StaticFileServer::url(const QString& pathAndQuery) const {
    return QStringLiteral("http://%1:%2%3")
        .arg(m_server->serverAddress().toString())
        .arg(m_server->serverPort())
        .arg(pathAndQuery);
}

QByteArray StaticFileServer::answer(const QByteArray& target) const {
    const QByteArray notFound = reply("404 Not Found", "text/plain", "not here\n");
    const QString path = QUrl::fromPercentEncoding(target.split('?').constFirst()).mid(1);
    // No way out of the shared folders.
    if (path.contains(QStringLiteral("..")))
        return notFound;
    bool shared = false;
    for (const QString& prefix : m_shared)
        shared = shared || path.startsWith(prefix);
    QFile file(QDir(m_root).filePath(path));
    if (!shared || !file.open(QIODevice::ReadOnly))
        return notFound;
    return reply("200 OK", contentType(path), file.readAll());
}

void StaticFileServer::onConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QByteArray target = requestLine.value(1);
            m_targets.append(target);
            socket->write(requestLine.value(0) == "GET"
                              ? answer(target)
                              : reply("405 Method Not Allowed", "text/plain", "GET only\n"));
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
