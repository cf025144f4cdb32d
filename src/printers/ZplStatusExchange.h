// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

// One short status connection to a ZPL printer's raw port: connects, sends the status requests,
// reads the replies and closes, all without waiting on the event thread. It ends when both replies
// are in, when the printer closes, fails or says more than a status reply ever holds, or when the
// time is up, whichever comes first; at most ZplStatusReply::MaxBytes are ever held.
class ZplStatusExchange final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZplStatusExchange)
public:
    ZplStatusExchange(const QString& host, quint16 port, int timeoutMs, QObject* parent = nullptr);

    void start();

Q_SIGNALS:
    // What the printer said, possibly nothing or part of it; emitted once.
    void finished(const QByteArray& reply);

private:
    void onReadyRead();
    void finish();

    QString m_host;
    quint16 m_port;
    QTcpSocket m_socket;
    QTimer m_deadline;
    QByteArray m_reply;
    bool m_finished = false;
};
