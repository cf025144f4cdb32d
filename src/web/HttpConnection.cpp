// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/HttpConnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <utility>

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {
// A body this large is worth handing its memory back to the system once it is gone.
constexpr qsizetype LargeBodyBytes = 1024 * 1024;

QByteArray errorBody(const QString& description) {
    return QJsonDocument(QJsonObject{{QStringLiteral("Status"), QStringLiteral("Error")},
                                     {QStringLiteral("ErrorDescription"), description}})
        .toJson(QJsonDocument::Compact);
}
} // namespace

bool HttpConnection::BodyBudget::take(qsizetype bytes) {
    if (bytes > m_limit - m_held)
        return false;
    m_held += bytes;
    return true;
}

void HttpConnection::BodyBudget::giveBack(qsizetype bytes) {
    m_held -= bytes;
    if (bytes > LargeBodyBytes)
        m_largeReturned = true;
}

bool HttpConnection::BodyBudget::takeLargeReturned() {
    return std::exchange(m_largeReturned, false);
}

HttpConnection::HttpConnection(HttpRequestHandler& handler, BodyBudget& bodies,
                               const Limits& limits, QObject* parent)
    : QTcpSocket(parent), m_handler(handler), m_bodies(bodies), m_limits(limits),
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
    releaseBody();
}

void HttpConnection::checkDeadline() {
    if (m_stage == Stage::Done || !m_deadline.hasExpired())
        return;
    // Too slow to send its request, or to take its reply and go.
    m_deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    m_buffer = QByteArray();
    finish();
}

bool HttpConnection::hasSentNothing() const {
    if (m_begun || bytesAvailable() > 0 || socketDescriptor() < 0)
        return false;
    // Bytes the kernel holds for us count as sent, though no readyRead has told of them yet.
    int unread = 0;
    return ::ioctl(int(socketDescriptor()), FIONREAD, &unread) == 0 && unread == 0;
}

void HttpConnection::drop() {
    finish();
}

void HttpConnection::onReadyRead() {
    if (!m_begun && bytesAvailable() > 0) {
        m_begun = true;
        Q_EMIT requestBegun();
    }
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
    const bool bodyAnnounced =
        frame.headerLength >= 0 &&
        (frame.state == HttpFrameState::Incomplete || frame.state == HttpFrameState::Complete);
    if (bodyAnnounced && m_bodyTaken < 0) {
        // The body's size is known before it arrives: refuse it while the other connections'
        // bodies leave no room for it.
        if (!m_bodies.take(frame.bodyLength)) {
            refuse(QStringLiteral("Request Body Too Large"));
            return;
        }
        m_bodyTaken = frame.bodyLength;
        // One allocation for the whole request, rather than growing and copying it piece by piece.
        m_buffer.reserve(frame.headerLength + 4 + frame.bodyLength);
    }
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
    const qsizetype bodyStart = frame.headerLength + 4;
    const qsizetype requestEnd = bodyStart + frame.bodyLength;
    m_moreMayCome = m_buffer.size() > requestEnd;
    const QString headerBlock =
        QString::fromUtf8(QByteArrayView(m_buffer).first(frame.headerLength));
    HttpRequestHead head = Http::processHeaders(headerBlock);
    m_replyFields = Http::preflightFields(head);

    // The body stays where it arrived: cutting the head off the front of the buffer copies
    // nothing.
    m_buffer.truncate(requestEnd);
    m_buffer.remove(0, bodyStart);
    HttpRequest request{std::move(head.type), std::move(head.path), std::move(head.parameters),
                        std::exchange(m_buffer, QByteArray())};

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
    // The handler is done with the request, so its body no longer counts.
    releaseBody();
    if (m_peerGone || state() != QAbstractSocket::ConnectedState) {
        finish();
        return;
    }
    m_deadline = QDeadlineTimer(m_limits.closeTimeoutMs);
    write(Http::replyFrame(body, m_replyFields));
    // Straight to the kernel: a small reply needs no further trip through the event loop. The
    // flush itself may report the bytes written, and the connection be finished by then.
    flush();
    if (m_stage == Stage::Replying && bytesToWrite() == 0)
        replyWritten();
}

void HttpConnection::onBytesWritten() {
    if (m_stage == Stage::Replying && bytesToWrite() == 0)
        replyWritten();
}

void HttpConnection::replyWritten() {
    if (m_stage != Stage::Replying)
        return;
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

void HttpConnection::releaseBody() {
    if (m_bodyTaken > 0)
        m_bodies.giveBack(m_bodyTaken);
    m_bodyTaken = 0;
}

void HttpConnection::finish() {
    // Aborting signals the disconnection, which comes back here.
    if (m_stage == Stage::Done)
        return;
    m_stage = Stage::Done;
    if (state() != QAbstractSocket::UnconnectedState)
        abort();
    deleteLater();
}
