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

    // The request bodies that all connections of a server may hold at once, so that many large
    // requests together cannot take the memory that one of them alone may.
    class BodyBudget {
    public:
        explicit BodyBudget(qsizetype limit) : m_limit(limit) {}
        // Whether `bytes` more fit; if so they are counted until given back.
        bool take(qsizetype bytes);
        void giveBack(qsizetype bytes);
        // Whether a large body has been given back since the last call.
        bool takeLargeReturned();

    private:
        qsizetype m_limit;
        qsizetype m_held = 0;
        bool m_largeReturned = false;
    };

    HttpConnection(HttpRequestHandler& handler, BodyBudget& bodies, const Limits& limits,
                   QObject* parent = nullptr);
    ~HttpConnection() override;

    // Drops the connection when its client has been too slow. The server calls it now and then;
    // one timer for all connections is far cheaper than one each.
    void checkDeadline();
    // Whether the client has sent no byte yet, counting those not read so far.
    bool hasSentNothing() const;
    // Ends the connection at once, without a reply.
    void drop();

Q_SIGNALS:
    // The first bytes of the request have arrived.
    void requestBegun();

private:
    enum class Stage { Reading, Handling, Replying, Closing, Done };

    void onReadyRead();
    void onBytesWritten();
    void onDisconnected();
    void handleRequest(const HttpFrame& frame);
    void refuse(const QString& description);
    void reply(const QByteArray& body);
    void replyWritten();
    void releaseBody();
    void finish();

    HttpRequestHandler& m_handler;
    BodyBudget& m_bodies;
    Limits m_limits;
    Stage m_stage = Stage::Reading;
    bool m_peerGone = false;
    // The client may still be sending: close gently, or its bytes would reset the reply.
    bool m_moreMayCome = false;
    bool m_begun = false;
    // The announced body's bytes taken from the budget; -1 until the header block is complete.
    qsizetype m_bodyTaken = -1;
    QByteArray m_buffer;
    QByteArray m_replyFields; // what the request's head adds to the reply's header
    qsizetype m_searched = 0;
    QDeadlineTimer m_deadline;
};
