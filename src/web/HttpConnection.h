// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/HttpMessage.h"
#include "web/HttpRequestHandler.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTcpSocket>

// One client connection: reads one request, hands it to the handler, writes the reply and
// closes. Nothing after the first request is read. The connection deletes itself when done.
class HttpConnection final : public QTcpSocket {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpConnection)
public:
    struct Limits {
        HttpFrameLimits frame;
        int requestTimeoutMs = 10000; // to receive a complete request
        int closeTimeoutMs = 10000;   // to take the reply and go
    };

    HttpConnection(HttpRequestHandler& handler, const Limits& limits, QObject* parent = nullptr);
    ~HttpConnection() override;

    // Drops the connection when its client has been too slow. The server calls it now and then;
    // one timer for all connections is far cheaper than one each.
    void checkDeadline();

private:
    enum class Stage { Reading, Handling, Replying, Closing };

    void onReadyRead();
    void onBytesWritten();
    void onDisconnected();
    void handleRequest(const HttpFrame& frame);
    void refuse(const QString& description);
    void reply(const QByteArray& body);
    void replyWritten();
    void finish();

    HttpRequestHandler& m_handler;
    Limits m_limits;
    Stage m_stage = Stage::Reading;
    bool m_peerGone = false;
    // The client may still be sending: close gently, or its bytes would reset the reply.
    bool m_moreMayCome = false;
    QByteArray m_buffer;
    qsizetype m_searched = 0;
    QDeadlineTimer m_deadline;
};
