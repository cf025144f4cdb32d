// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running Skelvane per user. The first process holds a lock file and listens on a local
// socket in the user's runtime folder; a later launch hands its working folder and arguments
// over and ends. A lock and socket left behind by a crashed run are taken over.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
public:
    enum class Role {
        Primary,   // this process owns the lock and listens
        Secondary, // another live process owns it: hand the arguments over
    };

    // `folder` empty: the user's runtime folder.
    explicit SingleInstance(QString folder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock if it is free or stale. Needs no application object.
    Role claim();
    // Primary: starts listening (an old socket file is removed first). False when it cannot.
    bool listen();
    // Stops listening; the lock stays until destruction.
    void close();
    // Secondary: hands the request to the primary from the event loop and calls `done` with
    // whether the primary acknowledged it, within SendTimeoutMs; a failure is told on stderr.
    void sendToPrimary(const QString& workingFolder, const QStringList& arguments,
                       std::function<void(bool delivered)> done);

    QString socketPath() const;
    // How long sendToPrimary() waits for the answer; SendTimeoutMs unless a test shortens it.
    void setSendTimeoutMs(int ms) { m_sendTimeoutMs = ms; }

    // What one peer may send; larger requests are refused whole.
    static constexpr qsizetype MaxRequestBytes = 256 * 1024;
    static constexpr qsizetype MaxArguments = 1024;
    // Peers read at once; later ones wait their turn rather than being refused.
    static constexpr int MaxServedPeers = 16;
    static constexpr int MaxWaitingPeers = 128;
    static constexpr int PeerTimeoutMs = 3000;
    // Long enough for a burst of launches on a busy machine to get its turn.
    static constexpr int SendTimeoutMs = 10000;

    // The wire form of a request: "SKVLN1", a 32-bit big-endian length, then the working folder
    // and the arguments in UTF-8, each ended by a NUL. The primary answers one byte, 0x06, once
    // it has taken the request.
    static QByteArray encode(const QString& workingFolder, const QStringList& arguments);
    // The working folder followed by the arguments; empty when `message` is not a whole,
    // well-formed request within the bounds.
    static QStringList decode(const QByteArray& message);

Q_SIGNALS:
    void requestReceived(const QString& workingFolder, const QStringList& arguments);

private:
    void serveWaitingPeers();
    void readPeer(QLocalSocket* socket);
    static void drop(QLocalSocket* socket);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    int m_served = 0;
    int m_sendTimeoutMs = SendTimeoutMs;
};
