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

// This user's jobs CUPS keeps for a queue, finished ones included while the server keeps its job
// history, asked for with ipptool. A job is known by its id and by the submission identity lpr
// gave it (LprCommand), never by its name: ipptool refuses a whole reply when any job's name
// holds a control character, so names are not asked for.
class CupsJobs {
public:
    struct Job {
        int id = 0;
        QString submission; // the "skelvane-submission" attribute; empty for other jobs
        QString state;      // ipptool's keyword: pending, pending-held, processing, ... completed
        QDateTime createdAt;
        QStringList reasons; // job-state-reasons
        QString message;     // the printer's message while the job was at it
        int documents = -1;  // number-of-documents; -1 when not asked for
        bool operator==(const Job&) const = default;
    };
    using JobsCallback = std::function<void(const std::optional<QList<Job>>&)>;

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

    // This user's jobs of `queue` with the number of documents each received, without waiting:
    // `done` gets nothing when CUPS could not be asked, and nobody is told.
    void jobs(const QString& queue, QObject* context, JobsCallback done);
    // Cancels job `id` without waiting; nobody is told.
    void cancel(int id, QObject* context);
    // This user's jobs of `queue` whose id is `firstJobId` or more, and the queue's state, without
    // waiting: `done` gets nothing when CUPS could not be asked, and nobody is told.
    void read(const QString& queue, int firstJobId, QObject* context, ReadingCallback done);

    // The rows of ipptool's CSV output (a header line naming the columns, then one line per job).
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
