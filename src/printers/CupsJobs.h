// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;
class ShellRunner;

// The jobs CUPS keeps for a queue, finished ones included while the server keeps its job
// history, asked for with ipptool.
class CupsJobs {
public:
    struct Job {
        int id = 0;
        QString name;  // the job name: lpr gives the submitted file's name
        QString state; // ipptool's keyword: pending, pending-held, processing, ... completed
        QDateTime createdAt;
        QStringList reasons; // job-state-reasons
        QString message;     // the printer's message while the job was at it
        bool operator==(const Job&) const = default;
    };

    // The queue's jobs from one id on, and the queue's own state.
    struct Reading {
        QList<Job> jobs;
        QString printerState; // idle, processing or stopped
        QStringList printerReasons;
        QString printerMessage;
        bool operator==(const Reading&) const = default;
    };
    using ReadingCallback = std::function<void(const std::optional<Reading>&)>;

    // `scratchFolder`: a private folder where the request description for ipptool is written.
    CupsJobs(ShellRunner& shell, QString scratchFolder);

    // Nothing when CUPS could not be asked.
    std::optional<QList<Job>> jobs(const QString& queue);
    // This user's jobs of `queue` whose id is `firstJobId` or more, and the queue's state, without
    // waiting: `done` gets nothing when CUPS could not be asked, and nobody is told.
    void read(const QString& queue, int firstJobId, QObject* context, ReadingCallback done);

    // The rows of ipptool's CSV output (a header line, then one line per job).
    static QList<Job> parseCsv(const QString& output);
    // The two CSV tables of read(): the jobs, then the queue's state.
    static std::optional<Reading> parseReading(const QString& output);
    // The address of the queue on the CUPS server the client tools use (CUPS_SERVER, else the
    // local socket, else localhost:631).
    static QString queueUri(const QString& queue);

private:
    QString requestFile(const QString& name, const QByteArray& content);

    ShellRunner& m_shell;
    QString m_scratchFolder;
    QSet<QString> m_written; // request files already written in this run
};
