// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;

// A web server for pages in tests: answers GET with the files under `root` whose paths start
// with one of `shared` ("examples/web/"), and 404 otherwise; records each request's target.
class StaticFileServer final : public QObject {
    Q_OBJECT
public:
    StaticFileServer(QString root, QStringList shared, QObject* parent = nullptr);

    // Any free port on `address`; 127.0.0.2 makes an origin of its own next to 127.0.0.1.
    bool listen(const QHostAddress& address);
    // "http://ADDRESS:PORT" + pathAndQuery
    QString url(const QString& pathAndQuery) const;

    const QList<QByteArray>& targets() const { return m_targets; }

private:
    void onConnection();
    QByteArray answer(const QByteArray& target) const;

    QTcpServer* m_server;
    QString m_root;
    QStringList m_shared;
    QList<QByteArray> m_targets;
};
