// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/HttpConnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {
QByteArray errorBody(const QString& description) {
    return QJsonDocument(QJsonObject{{QStringLiteral("Status"), QStringLiteral("Error")},
                                     {QStringLiteral("ErrorDescription"), description}})
        .toJson(QJsonDocument::Compact);
}
} // namespace

HttpConnection::HttpConnection(HttpRequestHandler& handler, const Limits& limits, QObject* parent)
    : QTcpSocket(parent), m_handler(handler), m_limits(limits),
      m_deadline(limits.requestTimeoutMs) {
    connect(this, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(this, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(this, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
}

HttpConnection::~HttpConnection() {
    // The socket's own destructor closes the connection and signals it; by then this object's
    // slots are gone, so they must not be called.
    disconnect(this, nullptr, this, nullptr);
    abort();
}

void HttpConnection::checkDeadline() {
    if (!m_deadline.hasExpired())
        return;
    // Too slow to send its request, or to take its reply and go.
    m_deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    m_buffer = QByteArray();
    finish();
}

void HttpConnection::onReadyRead() {
    if (m_stage != Stage::Reading) {
        // One request per connection: whatever follows is read and dropped, so a client that
        // keeps sending cannot fill memory.
        m_moreMayCome = true;
        skip(bytesAvailable());
        return;
    }
    m_buffer.append(readAll());
    const HttpFrame frame = Http::frameRequest(m_buffer, m_limits.frame, m_searched);
    m_searched = frame.headerLength >= 0 ? frame.headerLength : m_buffer.size();
    switch (frame.state) {
    case HttpFrameState::Incomplete:
        return;
    case HttpFrameState::HeaderTooLarge:
        refuse(QStringLiteral("Request Header Too Large"));
        return;
    case HttpFrameState::BodyTooLarge:
        refuse(QStringLiteral("Request Body Too Large"));
        return;
    case HttpFrameState::Complete:
        handleRequest(frame);
        return;
    }
}

void HttpConnection::refuse(const QString& description) {
    m_buffer = QByteArray();
    m_moreMayCome = true;
    m_stage = Stage::Handling;
    reply(errorBody(description));
}

void HttpConnection::handleRequest(const HttpFrame& frame) {
    m_stage = Stage::Handling;
    m_deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    const qsizetype requestEnd = frame.headerLength + 4 + frame.bodyLength;
    m_moreMayCome = m_buffer.size() > requestEnd;
    const QString headerBlock =
        QString::fromUtf8(QByteArrayView(m_buffer).first(frame.headerLength));
    HttpRequestHead head = Http::processHeaders(headerBlock);

    HttpRequest request{std::move(head.type), std::move(head.path), std::move(head.parameters),
                        m_buffer.mid(frame.headerLength + 4, frame.bodyLength)};
    m_buffer = QByteArray();

    QPointer<HttpConnection> self(this);
    m_handler.handle(request, [self](const QByteArray& body) {
        if (self)
            self->reply(body);
    });
}

void HttpConnection::reply(const QByteArray& body) {
    if (m_stage != Stage::Handling)
        return;
    m_stage = Stage::Replying;
    if (m_peerGone || state() != QAbstractSocket::ConnectedState) {
        finish();
        return;
    }
    m_deadline = QDeadlineTimer(m_limits.closeTimeoutMs);
    write(Http::replyFrame(body));
    // Straight to the kernel: a small reply needs no further trip through the event loop.
    flush();
    if (bytesToWrite() == 0)
        replyWritten();
}

void HttpConnection::onBytesWritten() {
    if (m_stage == Stage::Replying && bytesToWrite() == 0)
        replyWritten();
}

void HttpConnection::replyWritten() {
    int unread = 0;
    if (!m_moreMayCome && ::ioctl(int(socketDescriptor()), FIONREAD, &unread) == 0 && unread == 0) {
        // Nothing more from the client: closing now cannot cost it the reply.
        finish();
        return;
    }
    // The client may still be sending: end our side and read on until it ends its own, since
    // closing with its bytes unread would reset the connection and could lose the reply.
    m_stage = Stage::Closing;
    ::shutdown(int(socketDescriptor()), SHUT_WR);
    skip(bytesAvailable());
}

void HttpConnection::onDisconnected() {
    m_peerGone = true;
    m_buffer = QByteArray();
    // A request being handled keeps its connection object until the handler has answered, so the
    // connection limit also bounds the work in progress.
    if (m_stage != Stage::Handling)
        finish();
}

void HttpConnection::finish() {
    if (state() != QAbstractSocket::UnconnectedState)
        abort();
    deleteLater();
}
