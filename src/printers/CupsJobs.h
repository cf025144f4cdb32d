// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ShellRunner;

// The jobs CUPS keeps for a queue, finished ones included while the server keeps its job
// history, asked for with ipptool.
class CupsJobs {
public:
    struct Job {
        int id = 0;
        QString name; // the job name: lpr gives the submitted file's name
        QString state;
        QDateTime createdAt;
        bool operator==(const Job&) const = default;
    };

    // `scratchFolder`: a private folder where the request description for ipptool is written.
    CupsJobs(ShellRunner& shell, QString scratchFolder);

    // Nothing when CUPS could not be asked.
    std::optional<QList<Job>> jobs(const QString& queue);

    // The rows of ipptool's CSV output (a header line, then one line per job).
    static QList<Job> parseCsv(const QString& output);
    // The address of the queue on the CUPS server the client tools use (CUPS_SERVER, else the
    // local socket, else localhost:631).
    static QString queueUri(const QString& queue);

private:
    QString requestFile();

    ShellRunner& m_shell;
    QString m_scratchFolder;
};
