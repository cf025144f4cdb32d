// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrinterState.h"
#include "StatusReplies.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// Listens like a network ZPL printer's raw port: every connection is one job, read until the
// sender closes, and the status requests ~HS and ~HQES are answered the moment they are complete.
// A connection of status requests alone is no job. Each printed job is kept in memory and, when a
// folder is set, also written there as its own file. While the printer is in a problem state, jobs
// wait (in the waiting folder, with a folder set) and print in the order they came once it is
// ready again.
class PrinterListener final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterListener)
public:
    enum class ConnectionKind { Empty, Status, Job };
    struct Connection {
        QDateTime opened;
        QDateTime closed;
        ConnectionKind kind = ConnectionKind::Empty;
        qint64 bytes = 0;
    };
    // "OPENED CLOSED KIND BYTES": UTC times with milliseconds, then "empty", "status" or "job".
    static QString logLine(const Connection& connection);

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
    // Where jobs wait while the printer cannot print; "waiting" inside the job folder unless set.
    void setWaitingFolder(const QString& folder) { m_waitingFolder = folder; }
    // Keeping jobs and connections in memory is for tests; a long-running printer turns it off.
    void setKeepInMemory(bool keep) { m_keepInMemory = keep; }

    // Setting Ready prints the waiting jobs.
    void setState(VirtualPrinter::State state);
    VirtualPrinter::State state() const { return m_state; }
    // A printer that never answers status requests; they are still never taken for jobs.
    void setAnswersStatus(bool answers) { m_answersStatus = answers; }

    // The jobs printed, oldest first.
    const QList<QByteArray>& jobs() const { return m_jobs; }
    int jobCount() const { return m_jobCount; }
    void clearJobs();
    int waitingCount() const { return int(m_waiting.size()); }
    // Every connection that has ended, oldest first.
    const QList<Connection>& connections() const { return m_connections; }

Q_SIGNALS:
    // A connection was taken, before any of its bytes are read.
    void connectionOpened();
    void connectionClosed(const PrinterListener::Connection& connection);
    // A job printed: at once, or once the printer was ready again.
    void jobReceived(const QByteArray& bytes, const QString& filePath);
    // A job that came while the printer could not print; `filePath` is in the waiting folder.
    void jobWaiting(const QByteArray& bytes, const QString& filePath);
    void stateChanged(VirtualPrinter::State state);

private:
    struct Incoming {
        QByteArray bytes;
        qsizetype scanned = 0;
        QDateTime opened;
    };
    struct Waiting {
        QByteArray bytes; // empty when they are read back from `path` at printing
        QString path;
        VirtualPrinter::Buffer buffer;
    };

    void onNewConnection();
    void readFrom(QTcpSocket* socket);
    void finish(QTcpSocket* socket);
    QString writeJob(const QString& folder, const QByteArray& bytes);
    void print(const QByteArray& bytes, const QString& path);
    void printWaiting();
    VirtualPrinter::Buffer waitingBuffer() const;

    QTcpServer* m_server;
    QHostAddress m_address;
    quint16 m_port = 0;
    QString m_folder;
    QString m_waitingFolder;
    QString m_label;
    bool m_keepInMemory = true;
    bool m_answersStatus = true;
    VirtualPrinter::State m_state = VirtualPrinter::State::Ready;
    QHash<QTcpSocket*, Incoming> m_incoming;
    QList<Waiting> m_waiting;
    QList<QByteArray> m_jobs;
    QList<Connection> m_connections;
    int m_jobCount = 0;
    int m_arrivals = 0;
};
