// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <cstdio>

namespace {
constexpr char Magic[] = "SKVLN1";
constexpr qsizetype MagicSize = sizeof(Magic) - 1;
constexpr qsizetype HeaderSize = MagicSize + 4;
constexpr char Ack = '\x06';
} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (m_folder.isEmpty())
        m_folder = QDir::tempPath();
}

SingleInstance::~SingleInstance() {
    close();
}

void SingleInstance::close() {
    delete m_server;
    m_server = nullptr;
}

QString SingleInstance::socketPath() const {
    return QDir(m_folder).filePath(QStringLiteral("skelvane.socket"));
}

SingleInstance::Role SingleInstance::claim() {
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral("skelvane.lock")));
    // The lock is held for the whole run; only a dead owner makes it stale, never its age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Role::Primary;
    if (m_lock->error() == QLockFile::LockFailedError)
        return Role::Secondary;
    // The runtime folder is unusable: run alone rather than not at all.
    std::fprintf(
        stderr,
        "skelvane: cannot use the lock file in %s; running without a single-instance check\n",
        qUtf8Printable(m_folder));
    return Role::Primary;
}

bool SingleInstance::listen() {
    if (!m_lock || !m_lock->isLocked())
        return false;
    // We hold the lock, so a socket file that is still there belongs to a run that crashed.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Peers beyond those served wait here, and beyond that in the kernel's backlog, never
    // refused: a launch still waiting for its turn has its own deadline.
    m_server->setMaxPendingConnections(MaxWaitingPeers);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serveWaitingPeers);
    if (!m_server->listen(socketPath())) {
        std::fprintf(stderr, "skelvane: cannot listen on %s: %s\n", qUtf8Printable(socketPath()),
                     qUtf8Printable(m_server->errorString()));
        return false;
    }
    return true;
}

void SingleInstance::serveWaitingPeers() {
    while (m_server && m_served < MaxServedPeers) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            return;
        ++m_served;
        // Freeing a place takes the next waiting peer, from the event loop.
        connect(socket, &QObject::destroyed, this, [this] {
            --m_served;
            QTimer::singleShot(0, this, &SingleInstance::serveWaitingPeers);
        });
        socket->setReadBufferSize(HeaderSize + MaxRequestBytes + 1);
        // A silent peer gives its place up.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] { drop(socket); });
        deadline->start(PeerTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readPeer(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readPeer(socket);
    }
}

void SingleInstance::drop(QLocalSocket* socket) {
    socket->setProperty("skelvaneDone", true);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::readPeer(QLocalSocket* socket) {
    if (socket->property("skelvaneDone").toBool())
        return;
    QByteArray buffer = socket->property("skelvaneBuffer").toByteArray();
    buffer += socket->read(HeaderSize + MaxRequestBytes + 1 - buffer.size());
    const bool tooLong = buffer.size() > HeaderSize + MaxRequestBytes;
    const bool badStart = buffer.size() >= MagicSize && !buffer.startsWith(Magic);
    if (tooLong || badStart) {
        drop(socket);
        return;
    }
    if (buffer.size() < HeaderSize) {
        socket->setProperty("skelvaneBuffer", buffer);
        return;
    }
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + MagicSize);
    if (length > MaxRequestBytes) {
        drop(socket);
        return;
    }
    if (buffer.size() < HeaderSize + qsizetype(length)) {
        socket->setProperty("skelvaneBuffer", buffer);
        return;
    }
    socket->setProperty("skelvaneDone", true);
    socket->setProperty("skelvaneBuffer", QVariant());
    const QStringList request = decode(buffer.left(HeaderSize + length));
    // A launch that has gone can no longer hear the answer: it has told its user that the
    // request was not taken, so it is not carried out either.
    if (request.isEmpty() || socket->state() != QLocalSocket::ConnectedState) {
        drop(socket);
        return;
    }
    const QPointer<QLocalSocket> guard(socket);
    Q_EMIT requestReceived(request.first(), request.mid(1));
    // The answer comes once the request is taken: carried out, or queued behind start-up.
    if (guard && guard->state() == QLocalSocket::ConnectedState) {
        guard->write(QByteArray(1, Ack));
        guard->disconnectFromServer();
    }
}

QByteArray SingleInstance::encode(const QString& workingFolder, const QStringList& arguments) {
    QByteArray payload = workingFolder.toUtf8() + '\0';
    for (const QString& argument : arguments)
        payload += argument.toUtf8() + '\0';
    QByteArray message(Magic, MagicSize);
    message.resize(HeaderSize);
    qToBigEndian<quint32>(quint32(payload.size()), message.data() + MagicSize);
    return message + payload;
}

QStringList SingleInstance::decode(const QByteArray& message) {
    if (message.size() < HeaderSize || !message.startsWith(Magic))
        return {};
    const quint32 length = qFromBigEndian<quint32>(message.constData() + MagicSize);
    if (length > MaxRequestBytes || message.size() != HeaderSize + qsizetype(length))
        return {};
    const QByteArray payload = message.mid(HeaderSize);
    if (payload.isEmpty() || !payload.endsWith('\0'))
        return {};
    const QList<QByteArray> parts = payload.chopped(1).split('\0');
    if (parts.size() > MaxArguments + 1)
        return {};
    QStringList result;
    result.reserve(parts.size());
    for (const QByteArray& part : parts)
        result.append(QString::fromUtf8(part));
    return result;
}

void SingleInstance::sendToPrimary(const QString& workingFolder, const QStringList& arguments,
                                   std::function<void(bool)> done) {
    const QByteArray message = encode(workingFolder, arguments);
    if (message.size() > HeaderSize + MaxRequestBytes || arguments.size() > MaxArguments) {
        std::fprintf(stderr, "skelvane: too many or too long arguments\n");
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }

    struct Attempt {
        bool connected = false;
        bool finished = false;
    };
    auto attempt = std::make_shared<Attempt>();
    auto* socket = new QLocalSocket(this);
    // Delivered only when the running instance says it took the request: bytes written into a
    // socket that it then closes, or that it never reads, are not.
    auto finish = [attempt, socket, done](bool delivered) {
        if (attempt->finished)
            return;
        attempt->finished = true;
        if (!delivered) {
            std::fprintf(stderr, attempt->connected
                                     ? "skelvane: the running Skelvane did not confirm that it "
                                       "took the request; it may not be carried out\n"
                                     : "skelvane: the running Skelvane does not answer\n");
        }
        socket->abort();
        socket->deleteLater();
        done(delivered);
    };

    // The primary may still be starting; try again until the deadline.
    auto* retry = new QTimer(socket);
    retry->setSingleShot(true);
    retry->setInterval(50);
    connect(retry, &QTimer::timeout, socket,
            [this, socket] { socket->connectToServer(socketPath()); });
    // The answer may come with the close, so whatever ends the connection looks for it first.
    const auto acknowledged = [socket] {
        return socket->bytesAvailable() > 0 && socket->read(1) == QByteArray(1, Ack);
    };
    connect(socket, &QLocalSocket::errorOccurred, socket, [attempt, retry, finish, acknowledged] {
        if (attempt->connected)
            finish(acknowledged());
        else if (!attempt->finished)
            retry->start();
    });
    connect(socket, &QLocalSocket::connected, socket, [attempt, socket, message] {
        attempt->connected = true;
        socket->write(message);
    });
    connect(socket, &QLocalSocket::readyRead, socket,
            [finish, acknowledged] { finish(acknowledged()); });
    connect(socket, &QLocalSocket::disconnected, socket,
            [finish, acknowledged] { finish(acknowledged()); });
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [finish] { finish(false); });
    deadline->start(m_sendTimeoutMs);
    socket->connectToServer(socketPath());
}
