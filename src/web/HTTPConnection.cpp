// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/HTTPConnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimerEvent>

#include <sys/socket.h>

namespace {
QByteArray errorBody(const QString& description) {
    return QJsonDocument(QJsonObject{{QStringLiteral("Status"), QStringLiteral("Error")},
                                     {QStringLiteral("ErrorDescription"), description}})
        .toJson(QJsonDocument::Compact);
}
} // namespace

HTTPConnection::HTTPConnection(Web::RequestHandler& handler, const Limits& limits, QObject* parent)
    : QTcpSocket(parent), m_handler(handler), m_limits(limits) {
    connect(this, &QTcpSocket::readyRead, this, &HTTPConnection::onReadyRead);
    connect(this, &QTcpSocket::bytesWritten, this, &HTTPConnection::onBytesWritten);
    connect(this, &QTcpSocket::disconnected, this, &HTTPConnection::onDisconnected);
    m_deadline.start(m_limits.requestTimeoutMs, this);
}

HTTPConnection::~HTTPConnection() = default;

void HTTPConnection::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_deadline.timerId()) {
        QTcpSocket::timerEvent(event);
        return;
    }
    // Too slow to send its request, or to take its reply and go: drop it.
    m_deadline.stop();
    m_buffer = QByteArray();
    abort();
    finish();
}

void HTTPConnection::onReadyRead() {
    if (m_stage != Stage::Reading) {
        // One request per connection: whatever follows is read and dropped, so a client that
        // keeps sending cannot fill memory and its close does not reset the reply.
        skip(bytesAvailable());
        return;
    }
    m_buffer.append(readAll());
    const Web::Frame frame = Web::frameRequest(m_buffer, m_limits.frame, m_searched);
    m_searched = frame.headerLength >= 0 ? frame.headerLength : m_buffer.size();
    switch (frame.state) {
    case Web::FrameState::Incomplete:
        return;
    case Web::FrameState::HeaderTooLarge:
        m_buffer = QByteArray();
        m_stage = Stage::Handling;
        reply(errorBody(QStringLiteral("Request Header Too Large")));
        return;
    case Web::FrameState::BodyTooLarge:
        m_buffer = QByteArray();
        m_stage = Stage::Handling;
        reply(errorBody(QStringLiteral("Request Body Too Large")));
        return;
    case Web::FrameState::Complete:
        handleRequest(frame);
        return;
    }
}

void HTTPConnection::handleRequest(const Web::Frame& frame) {
    m_stage = Stage::Handling;
    m_deadline.stop();
    const QString headerBlock = QString::fromUtf8(QByteArrayView(m_buffer).first(frame.headerLength));
    Web::RequestHead head = Web::ProcessHeaders(headerBlock);
    type = head.type;
    path = head.path;
    parameters = head.parameters;

    Web::Request request{std::move(head.type), std::move(head.path), std::move(head.parameters),
                         m_buffer.mid(frame.headerLength + 4, frame.bodyLength)};
    m_buffer = QByteArray();

    QPointer<HTTPConnection> self(this);
    m_handler.handle(request, [self](const QByteArray& body) {
        if (self)
            self->reply(body);
    });
}

void HTTPConnection::reply(const QByteArray& body) {
    if (m_stage != Stage::Handling)
        return;
    m_stage = Stage::Replying;
    if (m_peerGone || state() != QAbstractSocket::ConnectedState) {
        finish();
        return;
    }
    m_deadline.start(m_limits.closeTimeoutMs, this);
    write(Web::replyFrame(body));
}

void HTTPConnection::onBytesWritten() {
    if (m_stage != Stage::Replying || bytesToWrite() > 0)
        return;
    // The reply is out: end our side and wait for the client to end its own, so that bytes it
    // still sends do not turn the close into a reset that could cost it the reply.
    m_stage = Stage::Closing;
    ::shutdown(int(socketDescriptor()), SHUT_WR);
    skip(bytesAvailable());
}

void HTTPConnection::onDisconnected() {
    m_peerGone = true;
    m_buffer = QByteArray();
    // A request being handled keeps its connection object until the handler has answered, so the
    // connection limit also bounds the work in progress.
    if (m_stage != Stage::Handling)
        finish();
}

void HTTPConnection::finish() {
    m_deadline.stop();
    if (state() != QAbstractSocket::UnconnectedState)
        abort();
    deleteLater();
}
