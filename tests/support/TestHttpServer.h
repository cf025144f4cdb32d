// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;

// A small HTTP server on loopback for tests: answers every request with the configured status and
// body, or with what an answer function makes of it (or never answers, to test time-outs), and
// records each request's target.

class TestHttpServer final : public QObject {
    Q_OBJECT
public:
    // The whole reply to a request, from its method and target.
    using Answer = std::function<QByteArray(const QByteArray& method, const QByteArray& target)>;

    explicit TestHttpServer(QObject* parent = nullptr);

    // Any free port on `address`; 127.0.0.2 makes an origin of its own next to 127.0.0.1.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost);
    quint16 port() const;
    QString url(const QString& pathAndQuery) const; // "http://ADDRESS:PORT" + pathAndQuery

    void setResponse(int status, QByteArray body, QByteArray contentType = "text/plain");
    void setAnswer(Answer answer) { m_answer = std::move(answer); }
    void setSilent(bool silent) { m_silent = silent; } // accept, read, never answer

    // Request targets ("/label.zpl?a=1&b=2") in arrival order.
    const QList<QByteArray>& targets() const { return m_targets; }

private:
    void onConnection();

    QTcpServer* m_server;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_contentType = "text/plain";
    bool m_silent = false;
    Answer m_answer;
    QList<QByteArray> m_targets;
};
