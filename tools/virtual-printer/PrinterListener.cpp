// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrinterListener.h"

#include "StatusRequests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>

using VirtualPrinter::State;

QString PrinterListener::logLine(const Connection& connection) {
    const auto time = [](const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); };
    QString kind = QStringLiteral("empty");
    if (connection.kind == ConnectionKind::Status)
        kind = QStringLiteral("status");
    else if (connection.kind == ConnectionKind::Job)
        kind = QStringLiteral("job");
    return QStringLiteral("%1 %2 %3 %4")
        .arg(time(connection.opened), time(connection.closed), kind)
        .arg(connection.bytes);
}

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

void PrinterListener::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
    if (state == State::Ready)
        printWaiting();
}

void PrinterListener::onNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        Q_EMIT connectionOpened();
        m_incoming.insert(socket, Incoming{{}, 0, QDateTime::currentDateTimeUtc()});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
        if (socket->state() != QAbstractSocket::ConnectedState)
            finish(socket);
    }
}

void PrinterListener::readFrom(QTcpSocket* socket) {
    const auto found = m_incoming.find(socket);
    if (found == m_incoming.end())
        return;
    Incoming& incoming = *found;
    incoming.bytes.append(socket->readAll());
    const VirtualPrinter::StatusScan scan =
        VirtualPrinter::scanStatusRequests(incoming.bytes, incoming.scanned);
    incoming.scanned = scan.resume;
    if (!m_answersStatus)
        return;
    for (VirtualPrinter::StatusRequest request : scan.requests) {
        socket->write(request == VirtualPrinter::StatusRequest::HostStatus
                          ? VirtualPrinter::hostStatusReply(m_state, waitingBuffer())
                          : VirtualPrinter::errorStatusReply(m_state));
    }
}

void PrinterListener::finish(QTcpSocket* socket) {
    const auto found = m_incoming.find(socket);
    if (found == m_incoming.end())
        return;
    Incoming incoming = std::move(*found);
    m_incoming.erase(found);
    incoming.bytes.append(socket->readAll());
    socket->deleteLater();

    Connection connection{incoming.opened, QDateTime::currentDateTimeUtc(), ConnectionKind::Job,
                          incoming.bytes.size()};
    if (incoming.bytes.isEmpty())
        connection.kind = ConnectionKind::Empty;
    else if (VirtualPrinter::isStatusOnly(incoming.bytes))
        connection.kind = ConnectionKind::Status;
    if (m_keepInMemory)
        m_connections.append(connection);
    Q_EMIT connectionClosed(connection);
    if (connection.kind != ConnectionKind::Job)
        return;

    ++m_arrivals;
    if (m_state == State::Ready) {
        print(incoming.bytes, writeJob(m_folder, incoming.bytes));
        return;
    }
    // A problem state: the printer keeps the job until it can print.
    const QString waitingFolder = !m_waitingFolder.isEmpty() || m_folder.isEmpty()
                                      ? m_waitingFolder
                                      : QDir(m_folder).filePath(QStringLiteral("waiting"));
    const QString path = writeJob(waitingFolder, incoming.bytes);
    m_waiting.append(Waiting{path.isEmpty() || m_keepInMemory ? incoming.bytes : QByteArray(), path,
                             VirtualPrinter::countBuffer(incoming.bytes)});
    Q_EMIT jobWaiting(incoming.bytes, path);
}

QString PrinterListener::writeJob(const QString& folder, const QByteArray& bytes) {
    if (folder.isEmpty())
        return {};
    QDir().mkpath(folder);
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString path =
        QDir(folder).filePath(QStringLiteral("%1-%2-%3.prn").arg(stamp, m_label).arg(m_arrivals));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

void PrinterListener::print(const QByteArray& bytes, const QString& path) {
    ++m_jobCount;
    if (m_keepInMemory)
        m_jobs.append(bytes);
    Q_EMIT jobReceived(bytes, path);
}

void PrinterListener::printWaiting() {
    // Taken out first: whoever hears of a printed job may change the state again.
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting& job : waiting) {
        QByteArray bytes = job.bytes;
        QString path = job.path;
        if (bytes.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        if (!path.isEmpty() && !m_folder.isEmpty()) {
            // Its name keeps the arrival time, so the printed folder lists jobs in their order.
            QDir().mkpath(m_folder);
            const QString printed = QDir(m_folder).filePath(QFileInfo(path).fileName());
            if (QFile::rename(path, printed))
                path = printed;
        }
        print(bytes, path);
    }
}

VirtualPrinter::Buffer PrinterListener::waitingBuffer() const {
    VirtualPrinter::Buffer total;
    for (const Waiting& job : m_waiting) {
        total.formats += job.buffer.formats;
        total.labels += job.buffer.labels;
    }
    return total;
}
