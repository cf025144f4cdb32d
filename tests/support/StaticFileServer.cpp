// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/StaticFileServer.h"

#include <QDir>
#include <QFile>
#include <QUrl>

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
    : QObject(parent), m_root(std::move(root)), m_shared(std::move(shared)) {
    m_http.setAnswer([this](const QByteArray& method, const QByteArray& target) {
        return answer(method, target);
    });
}

QByteArray StaticFileServer::answer(const QByteArray& method, const QByteArray& target) const {
    if (method != "GET")
        return reply("405 Method Not Allowed", "text/plain", "GET only\n");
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
