// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterTableLoad.h"

#include "platform/ShellRunner.h"
#include "platform/TextRules.h"
#include "printers/CupsOutput.h"
#include "printers/PpdFiles.h"

#include <QTimer>

#include <memory>

PrinterTableLoad::PrinterTableLoad(ShellRunner& shell, QObject* parent)
    : QObject(parent), m_shell(shell) {}

void PrinterTableLoad::start() {
    m_driverFolders = Ppd::driverFolders();
    m_cupsFolder = Ppd::cupsFolder();
    m_shell.start({QStringLiteral("lpstat"), QStringLiteral("-v")}, this,
                  [this](const ShellResult& result) { onQueuesListed(result.output); });
}

void PrinterTableLoad::onQueuesListed(const QString& lpstatOutput) {
    for (const QString& line : TextRules::lines(lpstatOutput)) {
        const QString queue = Cups::queueName(line);
        if (!queue.isEmpty())
            m_queues.append({queue, QString(), QString()});
    }
    if (m_queues.isEmpty())
        build();
    else
        startMore();
}

void PrinterTableLoad::startMore() {
    if (m_running >= MaxRunning || m_nextCommand >= 2 * m_queues.size())
        return;
    const qsizetype command = m_nextCommand++;
    QStringList words{QStringLiteral("lpoptions"), QStringLiteral("-p"),
                      m_queues[command / 2].queue};
    if (command % 2 == 1)
        words.append(QStringLiteral("-l"));
    ++m_running;
    m_shell.start(words, this, [this, command](const ShellResult& result) {
        onAnswered(command, result.output);
    });
    // Starting a process forks this one, which takes a few milliseconds: one start per turn of
    // the event loop keeps the application answering meanwhile.
    if (m_running < MaxRunning && m_nextCommand < 2 * m_queues.size())
        QTimer::singleShot(0, this, &PrinterTableLoad::startMore);
}

void PrinterTableLoad::onAnswered(qsizetype command, const QString& output) {
    --m_running;
    ++m_answered;
    QueueAnswers& answers = m_queues[command / 2];
    (command % 2 == 0 ? answers.options : answers.listing) = output;
    if (m_answered == 2 * m_queues.size())
        build();
    else
        startMore();
}

void PrinterTableLoad::build() {
    for (const QueueAnswers& answers : std::as_const(m_queues)) {
        const QString description = Cups::description(answers.options);
        m_table.insert(std::make_shared<PrinterInfo>(
            answers.queue, description, Cups::resolution(answers.listing),
            Cups::hasDriverMarker(answers.listing, description),
            Ppd::find(Ppd::fileName(description), m_driverFolders, m_cupsFolder)));
    }
    Q_EMIT finished();
}
