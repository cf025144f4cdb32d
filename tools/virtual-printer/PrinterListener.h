// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// Listens like a network label printer's raw port: every connection is one job, read until the
// sender closes. Each finished job is kept in memory and, when a folder is set, also written there
// as its own file.
class PrinterListener final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterListener)
public:
    explicit PrinterListener(QObject* parent = nullptr);
    ~PrinterListener() override;

    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // Refuses connections, like a printer that is switched off, until listening again on the
    // same port.
    void refuseConnections();
    bool listenAgain();
    QString errorString() const;

    // Jobs are written to `folder` as "<arrival time>-<label>-<n>.prn" when set.
    void setJobFolder(const QString& folder, const QString& label);
    // Keeping jobs in memory is for tests; a long-running printer turns it off.
    void setKeepInMemory(bool keep) { m_keepInMemory = keep; }

    const QList<QByteArray>& jobs() const { return m_jobs; }
    int jobCount() const { return m_jobCount; }
    void clearJobs();

Q_SIGNALS:
    void jobReceived(const QByteArray& bytes, const QString& filePath);

private:
    void onNewConnection();
    void finishJob(QTcpSocket* socket);

    QTcpServer* m_server;
    QHostAddress m_address;
    quint16 m_port = 0;
    QString m_folder;
    QString m_label;
    bool m_keepInMemory = true;
    QList<QByteArray> m_jobs;
    int m_jobCount = 0;
};
