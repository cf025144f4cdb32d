// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;

// A small HTTP server on loopback for download tests: answers every GET with the configured
// status and body (or never answers, to test time-outs) and records each request's target.
class TestHttpServer final : public QObject {
    Q_OBJECT
public:
    explicit TestHttpServer(QObject* parent = nullptr);

    bool listen();
    quint16 port() const;
    QString url(const QString& pathAndQuery) const; // "http://127.0.0.1:PORT" + pathAndQuery

    void setResponse(int status, QByteArray body, QByteArray contentType = "text/plain");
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
    QList<QByteArray> m_targets;
};
