// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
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
    m_server->setMaxPendingConnections(MaxConnections);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!m_server->listen(socketPath())) {
        std::fprintf(stderr, "skelvane: cannot listen on %s: %s\n", qUtf8Printable(socketPath()),
                     qUtf8Printable(m_server->errorString()));
        return false;
    }
    return true;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_connections >= MaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(PeerTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readPeer(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // A peer may write and close before we accepted it: its bytes are still readable.
            readPeer(socket);
            socket->deleteLater();
        });
        readPeer(socket);
    }
}

void SingleInstance::readPeer(QLocalSocket* socket) {
    if (socket->property("skelvaneDone").toBool())
        return;
    QByteArray buffer = socket->property("skelvaneBuffer").toByteArray();
    buffer += socket->read(HeaderSize + MaxRequestBytes + 1 - buffer.size());
    const bool tooLong = buffer.size() > HeaderSize + MaxRequestBytes;
    const bool badStart = buffer.size() >= MagicSize && !buffer.startsWith(Magic);
    if (tooLong || badStart) {
        socket->setProperty("skelvaneDone", true);
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (buffer.size() >= HeaderSize) {
        const quint32 length = qFromBigEndian<quint32>(buffer.constData() + MagicSize);
        if (length > MaxRequestBytes) {
            socket->setProperty("skelvaneDone", true);
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (buffer.size() >= HeaderSize + qsizetype(length)) {
            socket->setProperty("skelvaneDone", true);
            const QStringList request = decode(buffer.left(HeaderSize + length));
            if (socket->state() == QLocalSocket::ConnectedState) {
                socket->write(QByteArray(1, Ack));
                socket->flush();
                socket->disconnectFromServer();
            }
            if (!request.isEmpty())
                Q_EMIT requestReceived(request.first(), request.mid(1));
            return;
        }
    }
    socket->setProperty("skelvaneBuffer", buffer);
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
        QElapsedTimer clock;
        bool written = false;
        bool finished = false;
    };
    auto attempt = std::make_shared<Attempt>();
    attempt->clock.start();
    auto* socket = new QLocalSocket(this);
    auto finish = [attempt, socket, done](bool delivered) {
        if (attempt->finished)
            return;
        attempt->finished = true;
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
    connect(socket, &QLocalSocket::errorOccurred, socket, [attempt, retry, finish] {
        if (attempt->written)
            finish(true); // the request is in the socket: the primary reads it when it gets there
        else if (!attempt->finished)
            retry->start();
    });
    connect(socket, &QLocalSocket::connected, socket,
            [socket, message] { socket->write(message); });
    connect(socket, &QLocalSocket::bytesWritten, socket, [attempt, socket] {
        if (socket->bytesToWrite() == 0)
            attempt->written = true;
    });
    connect(socket, &QLocalSocket::readyRead, socket, [socket, finish] {
        if (socket->readAll().contains(Ack))
            finish(true);
    });
    connect(socket, &QLocalSocket::disconnected, socket, [attempt, finish] {
        if (attempt->written)
            finish(true);
    });
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [attempt, finish] {
        if (!attempt->written)
            std::fprintf(stderr, "skelvane: the running Skelvane does not answer\n");
        finish(attempt->written);
    });
    deadline->start(SendTimeoutMs);
    socket->connectToServer(socketPath());
}
