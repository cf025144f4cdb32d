// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/HttpMessage.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QTcpSocket>

// One client connection: reads one request, hands it to the handler, writes the reply and
// closes. Nothing after the first request is read. The connection deletes itself when done.
class HTTPConnection final : public QTcpSocket {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HTTPConnection)
public:
    struct Limits {
        Web::FrameLimits frame;
        int requestTimeoutMs = 10000;  // to receive a complete request
        int closeTimeoutMs = 10000;    // to deliver the reply and see the client go
    };

    HTTPConnection(Web::RequestHandler& handler, const Limits& limits, QObject* parent = nullptr);
    ~HTTPConnection() override;

    // The request being answered.
    Web::Parameters parameters;
    QString type;
    QString path;

    // Bytes held for a request still arriving.
    qsizetype bufferedBytes() const { return m_buffer.size(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    enum class Stage { Reading, Handling, Replying, Closing };

    void onReadyRead();
    void onBytesWritten();
    void onDisconnected();
    void handleRequest(const Web::Frame& frame);
    void reply(const QByteArray& body);
    void finish();

    Web::RequestHandler& m_handler;
    Limits m_limits;
    Stage m_stage = Stage::Reading;
    bool m_peerGone = false;
    QByteArray m_buffer;
    qsizetype m_searched = 0;
    QBasicTimer m_deadline;
};
