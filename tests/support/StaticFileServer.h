// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TestHttpServer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// A web server for pages in tests: answers GET with the files under `root` whose paths start
// with one of `shared` ("examples/web/"), and 404 otherwise; records each request's target.
class StaticFileServer final : public QObject {
    Q_OBJECT
public:
    StaticFileServer(QString root, QStringList shared, QObject* parent = nullptr);

    // Any free port on `address`; 127.0.0.2 makes an origin of its own next to 127.0.0.1.
    bool listen(const QHostAddress& address) { return m_http.listen(address); }
    // "http://ADDRESS:PORT" + pathAndQuery
    QString url(const QString& pathAndQuery) const { return m_http.url(pathAndQuery); }

    const QList<QByteArray>& targets() const { return m_http.targets(); }

private:
    QByteArray answer(const QByteArray& method, const QByteArray& target) const;

    TestHttpServer m_http;
    QString m_root;
    QStringList m_shared;
};
