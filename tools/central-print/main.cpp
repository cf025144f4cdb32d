// SPDX-License-Identifier: GPL-3.0-or-later
// skelvane-central-print: the central side of central printing in one command. It publishes a
// label file as a job to a station through the MQTT broker and prints each event the station
// answers with, one line each, until the job printed or failed. Run with --help for its options.
#include "BrokerSession.h"
#include "CentralPrintOptions.h"
#include "JobMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>
#include <QTextStream>

namespace {

enum Status { Printed = 0, NotPrinted = 1, Misused = 2, OutOfTime = 3, BrokerFailed = 4 };

// Publications that may wait for their PUBACK at once: a repeat of a large file never sits
// whole in memory.
constexpr qsizetype InFlight = 16;

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

int misused(const QString& problem) {
    err() << "skelvane-central-print: " << problem << "\n"
          << "Run skelvane-central-print --help for its options." << Qt::endl;
    return Misused;
}

int ended(BrokerSession::Result result, const BrokerSession& session, const QString& waitingFor) {
    if (result == BrokerSession::Result::TimedOut) {
        err() << "skelvane-central-print: out of time waiting for " << waitingFor << Qt::endl;
        return OutOfTime;
    }
    err() << "skelvane-central-print: " << session.problem() << Qt::endl;
    return BrokerFailed;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out() << CentralPrintOptions::usage() << Qt::flush;
        return 0;
    }
    QString problem;
    const std::optional<CentralPrintOptions> options = CentralPrintOptions::parse(
        arguments, qEnvironmentVariable("SKELVANE_BROKER_PASSWORD"), problem);
    if (!options)
        return misused(problem);

    QString key = options->key;
    if (key.isEmpty()) {
        key = JobMessages::madeUpKey();
        out() << "key " << key << Qt::endl;
    }
    const QStringList keys = JobMessages::keysFor(key, options->repeat);
    if (JobMessages::jobMessage(*options, keys.last()).size() > JobMessages::MaxMessageBytes)
        return misused(QStringLiteral("the job would be larger than 64 MiB"));

    const QByteArray topic = "skelvane/" + options->station.toUtf8();
    const QDeadlineTimer deadline(std::chrono::seconds(options->timeoutSeconds));
    BrokerSession session(*options);
    BrokerSession::Result result = session.connect(deadline);
    if (result != BrokerSession::Result::Done)
        return ended(result, session, QStringLiteral("the broker"));
    // Following the events before the job is out, so that none of them passes unseen.
    if (options->wait) {
        result = session.subscribe(topic + "/events", deadline);
        if (result != BrokerSession::Result::Done)
            return ended(result, session, QStringLiteral("the broker"));
    }
    for (const QString& each : keys) {
        result = session.publish(topic + "/jobs", JobMessages::jobMessage(*options, each));
        if (result == BrokerSession::Result::Done)
            result = session.waitForAcknowledgements(InFlight, deadline);
        if (result != BrokerSession::Result::Done)
            return ended(result, session, QStringLiteral("the broker to take the job"));
    }
    result = session.waitForAcknowledgements(0, deadline);
    if (result != BrokerSession::Result::Done)
        return ended(result, session, QStringLiteral("the broker to take the job"));
    if (!options->wait) {
        session.disconnect();
        return Printed;
    }

    QSet<QString> open(keys.cbegin(), keys.cend());
    const QSet<QString> ours = open;
    bool allPrinted = true;
    while (!open.isEmpty()) {
        const std::optional<QByteArray> message = session.nextMessage(deadline, result);
        if (!message) {
            return ended(result, session,
                         QStringLiteral("the station (%1 of %2 jobs without their end)")
                             .arg(open.size())
                             .arg(keys.size()));
        }
        const std::optional<JobMessages::Event> event = JobMessages::readEvent(*message);
        if (!event)
            continue;
        if (event->key.isEmpty()) {
            // Someone's message the station could not read at all; it may have been ours.
            err() << "skelvane-central-print: the station refused a message without a key: "
                  << JobMessages::eventLine(*event) << Qt::endl;
            continue;
        }
        if (!ours.contains(event->key))
            continue;
        out() << (keys.size() > 1 ? event->key + QLatin1Char(' ') : QString())
              << JobMessages::eventLine(*event) << Qt::endl;
        if (JobMessages::isFinal(event->state) && open.remove(event->key))
            allPrinted = allPrinted && event->state == u"printed";
    }
    session.disconnect();
    return allPrinted ? Printed : NotPrinted;
}
