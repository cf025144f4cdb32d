// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/ZplStatusExchange.h"

#include "printers/ZplStatusReply.h"

ZplStatusExchange::ZplStatusExchange(const QString& host, quint16 port, int timeoutMs,
                                     QObject* parent)
    : QObject(parent), m_host(host), m_port(port) {
    // Qt's own buffer stays as small as ours: a printer that talks on is not read further.
    m_socket.setReadBufferSize(ZplStatusReply::MaxBytes);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(timeoutMs);
    connect(&m_deadline, &QTimer::timeout, this, &ZplStatusExchange::finish);
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_socket.write(ZplStatusReply::Request, qsizetype(qstrlen(ZplStatusReply::Request)));
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, &ZplStatusExchange::onReadyRead);
    // What came before the printer closed or failed is still read.
    const auto ended = [this] {
        onReadyRead();
        finish();
    };
    connect(&m_socket, &QTcpSocket::disconnected, this, ended);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, ended);
}

void ZplStatusExchange::start() {
    m_deadline.start();
    m_socket.connectToHost(m_host, m_port);
}

void ZplStatusExchange::onReadyRead() {
    if (m_finished)
        return;
    m_reply += m_socket.read(ZplStatusReply::MaxBytes - m_reply.size());
    if (m_reply.size() >= ZplStatusReply::MaxBytes || ZplStatusReply::isComplete(m_reply))
        finish();
}

void ZplStatusExchange::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    Q_EMIT finished(m_reply);
}
