// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrinterListener.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
const char* const kBufferProperty = "jobBytes";

// A connection that held nothing but status requests (~HS, ~HQES) asked how the printer stands,
// and one that held nothing at all (a status request given up before it was written) brought
// nothing to print.
bool printsNothing(const QByteArray& bytes) {
    QByteArray rest = bytes.simplified();
    rest.replace("~HQES", "").replace("~HS", "").replace(" ", "");
    return rest.isEmpty();
}
} // namespace

PrinterListener::PrinterListener(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &PrinterListener::onNewConnection);
}

PrinterListener::~PrinterListener() = default;

bool PrinterListener::listen(const QHostAddress& address, quint16 port) {
    if (!m_server->listen(address, port))
        return false;
    m_address = address;
    m_port = m_server->serverPort();
    return true;
}

quint16 PrinterListener::port() const {
    return m_port;
}

void PrinterListener::refuseConnections() {
    m_server->close();
}

bool PrinterListener::listenAgain() {
    return m_server->isListening() || m_server->listen(m_address, m_port);
}

QString PrinterListener::errorString() const {
    return m_server->errorString();
}

void PrinterListener::setJobFolder(const QString& folder, const QString& label) {
    m_folder = folder;
    m_label = label;
}

void PrinterListener::clearJobs() {
    m_jobs.clear();
}

void PrinterListener::onNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [socket] {
            QByteArray bytes = socket->property(kBufferProperty).toByteArray();
            bytes.append(socket->readAll());
            socket->setProperty(kBufferProperty, bytes);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finishJob(socket); });
        if (socket->state() != QAbstractSocket::ConnectedState)
            finishJob(socket);
    }
}

void PrinterListener::finishJob(QTcpSocket* socket) {
    if (socket->property("finished").toBool())
        return;
    socket->setProperty("finished", true);
    QByteArray bytes = socket->property(kBufferProperty).toByteArray();
    bytes.append(socket->readAll());
    socket->deleteLater();
    if (printsNothing(bytes))
        return;

    ++m_jobCount;
    QString path;
    if (!m_folder.isEmpty()) {
        QDir().mkpath(m_folder);
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        path = QDir(m_folder).filePath(
            QStringLiteral("%1-%2-%3.prn").arg(stamp, m_label).arg(m_jobCount));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            path.clear();
    }
    if (m_keepInMemory)
        m_jobs.append(bytes);
    Q_EMIT jobReceived(bytes, path);
}
