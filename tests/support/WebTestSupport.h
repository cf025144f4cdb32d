// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/DownloadFolder.h"
#include "intake/Downloader.h"
#include "settings/SettingsStore.h"
#include "support/EventLoop.h"
#include "support/FakeCupsQueues.h"
#include "support/RecordingAlerts.h"
#include "support/TestApp.h"
#include "web/PrintApi.h"
#include "web/PrintKeys.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QList>
#include <QNetworkAccessManager>
#include <QTcpSocket>

#include <memory>
#include <utility>

namespace WebTest {

// Saves a settings file as the user left it: the web service on, on any free port, with `token`,
// and the `more` settings. False when it could not be saved or something was told.
inline bool saveWebServiceSettings(const QString& supportFolder, const QString& token,
                                   const QList<std::pair<QString, QVariant>>& more = {}) {
    RecordingAlerts alerts;
    QDir().mkpath(supportFolder);
    SettingsStore settings(supportFolder, alerts);
    settings.load();
    settings.setValue(QStringLiteral("WebService"), true);
    settings.setValue(QStringLiteral("WebService_Port"), 0);
    settings.setValue(QStringLiteral("WebService_Token"), token);
    for (const auto& [key, value] : more)
        settings.setValue(key, value);
    return settings.save() && alerts.take().isEmpty();
}

// What a PrintApi works on, from a whole application with a fake shell, so that no CUPS server
// is needed: `cups` answers discovery's commands and `app.fakeShell()` records the lpr commands.
// The application keeps its downloader to itself, so the interface gets one of its own.
struct ApiServices {
    explicit ApiServices(const QString& supportFolder)
        : app(supportFolder, TestApp::Shell::Fake), cups(app.fakeShell()) {}

    std::unique_ptr<PrintApi> printApi(std::unique_ptr<PrintKeys> keys = nullptr) {
        return std::make_unique<PrintApi>(app.settings(), app.catalog(), app.queue(), downloader,
                                          nullptr, std::move(keys));
    }

    TestApp app;
    FakeCupsQueues cups;
    QNetworkAccessManager network;
    DownloadFolder downloads;
    Downloader downloader{network, downloads};
};

// A raw client: every byte it receives is kept; `closed` tells when the server ended the
// connection.
class RawClient {
public:
    explicit RawClient(quint16 port, const QHostAddress& address = QHostAddress::LocalHost)
        : m_socket(std::make_unique<QTcpSocket>()) {
        QObject::connect(m_socket.get(), &QTcpSocket::readyRead,
                         [this] { m_received += m_socket->readAll(); });
        QObject::connect(m_socket.get(), &QTcpSocket::disconnected, [this] { m_closed = true; });
        QObject::connect(m_socket.get(), &QTcpSocket::errorOccurred, [this] { m_failed = true; });
        m_socket->connectToHost(address, port);
    }

    bool waitConnected() {
        spinUntil(
            [this] { return m_failed || m_socket->state() == QAbstractSocket::ConnectedState; });
        return m_socket->state() == QAbstractSocket::ConnectedState;
    }
    void send(const QByteArray& bytes) { m_socket->write(bytes); }
    bool waitClosed(int timeoutMs = 10000) {
        return spinUntil([this] { return m_closed; }, timeoutMs);
    }
    const QByteArray& received() const { return m_received; }
    // The reply body after the blank line.
    QByteArray body() const {
        const qsizetype blank = m_received.indexOf("\r\n\r\n");
        return blank < 0 ? QByteArray() : m_received.mid(blank + 4);
    }
    bool closed() const { return m_closed; }
    QTcpSocket& socket() { return *m_socket; }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
    bool m_closed = false;
    bool m_failed = false;
};

// Sends `request` on a new connection and returns everything the server wrote before closing.
inline QByteArray exchange(quint16 port, const QByteArray& request,
                           const QHostAddress& address = QHostAddress::LocalHost) {
    RawClient client(port, address);
    if (!client.waitConnected())
        return {};
    client.send(request);
    client.waitClosed();
    return client.received();
}

inline QByteArray bodyOf(const QByteArray& reply) {
    const qsizetype blank = reply.indexOf("\r\n\r\n");
    return blank < 0 ? QByteArray() : reply.mid(blank + 4);
}

inline QJsonDocument json(const QByteArray& text) {
    return QJsonDocument::fromJson(text);
}

// Resident memory of this process in KiB.
inline qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace WebTest
