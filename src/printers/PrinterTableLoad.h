// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterTable.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ShellRunner;

// One reading of the printers CUPS offers: "lpstat -v" for the queues, then "lpoptions -p QUEUE"
// and "lpoptions -p QUEUE -l" for each, a few at a time, without waiting on the event thread.
// The table is built once every answer is in, in the order lpstat listed the queues, so it comes
// out as a one-by-one reading would.
class PrinterTableLoad final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterTableLoad)
public:
    // lpoptions commands running at once: enough to keep CUPS busy, few enough not to swamp it.
    static constexpr int MaxRunning = 8;

    explicit PrinterTableLoad(ShellRunner& shell, QObject* parent = nullptr);

    void start();
    // The table read; valid once finished() has been emitted.
    PrinterTable takeTable() { return std::move(m_table); }

Q_SIGNALS:
    void finished();

private:
    // What CUPS said of one queue.
    struct QueueAnswers {
        QString queue;
        QString options; // lpoptions -p QUEUE
        QString listing; // lpoptions -p QUEUE -l
    };

    void onQueuesListed(const QString& lpstatOutput);
    void startMore();
    void onAnswered(qsizetype command, const QString& output);
    void build();

    ShellRunner& m_shell;
    QStringList m_driverFolders;
    QString m_cupsFolder;
    QList<QueueAnswers> m_queues;
    // Commands are numbered 2 x queue (+1 for the listing).
    qsizetype m_nextCommand = 0;
    qsizetype m_answered = 0;
    int m_running = 0;
    PrinterTable m_table;
};
