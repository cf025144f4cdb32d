// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/CupsJobs.h"

#include "platform/ShellRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {
// Get-Jobs for this user's jobs of the queue, with how many documents each received: a job whose
// lpr was stopped half-way is there, held as still incoming, with none. Only this user's jobs: the
// attributes of anyone else's are not ours to read, and could hold what ipptool refuses.
constexpr char kRequest[] = R"({
	OPERATION Get-Jobs
	GROUP operation-attributes-tag
	ATTR charset attributes-charset utf-8
	ATTR language attributes-natural-language en
	ATTR uri printer-uri $uri
	ATTR name requesting-user-name $user
	ATTR keyword which-jobs all
	ATTR boolean my-jobs true
	ATTR keyword requested-attributes job-id,job-state,time-at-creation,job-state-reasons,number-of-documents,skelvane-submission
	STATUS successful-ok
	DISPLAY job-id
	DISPLAY job-state
	DISPLAY time-at-creation
	DISPLAY job-state-reasons
	DISPLAY number-of-documents
	DISPLAY skelvane-submission
}
)";

// Get-Jobs for this user's jobs from one id on, with what the printer said, then the queue's state.
constexpr char kStatusRequest[] = R"({
	OPERATION Get-Jobs
	GROUP operation-attributes-tag
	ATTR charset attributes-charset utf-8
	ATTR language attributes-natural-language en
	ATTR uri printer-uri $uri
	ATTR name requesting-user-name $user
	ATTR keyword which-jobs all
	ATTR boolean my-jobs true
	ATTR integer first-job-id $first
	ATTR keyword requested-attributes job-id,job-state,time-at-creation,job-state-reasons,job-printer-state-message,skelvane-submission
	STATUS successful-ok
	DISPLAY job-id
	DISPLAY job-state
	DISPLAY time-at-creation
	DISPLAY job-state-reasons
	DISPLAY job-printer-state-message
	DISPLAY skelvane-submission
}
{
	OPERATION Get-Printer-Attributes
	GROUP operation-attributes-tag
	ATTR charset attributes-charset utf-8
	ATTR language attributes-natural-language en
	ATTR uri printer-uri $uri
	ATTR name requesting-user-name $user
	ATTR keyword requested-attributes printer-state,printer-state-reasons,printer-state-message
	STATUS successful-ok
	DISPLAY printer-state
	DISPLAY printer-state-reasons
	DISPLAY printer-state-message
}
)";

// ipptool writes "none" for an empty set of reasons.
QStringList reasonList(const QString& field) {
    QStringList reasons = field.split(QLatin1Char(','), Qt::SkipEmptyParts);
    reasons.removeAll(QStringLiteral("none"));
    return reasons;
}

// The records of CSV text: commas separate fields and line ends records; double quotes enclose
// (commas and line ends too: a job's name or a printer's message may hold them), and "" inside
// quotes is one. Blank lines give no record.
QList<QStringList> csvRecords(const QString& text) {
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    const auto endRecord = [&] {
        fields.append(std::exchange(field, {}));
        if (fields.size() > 1 || !fields.constFirst().isEmpty())
            records.append(fields);
        fields.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(std::exchange(field, {}));
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            endRecord();
        } else {
            field += c;
        }
    }
    endRecord();
    return records;
}

// The jobs among `records`, read by the column names of the header before them (the header and
// any other record without a job id are passed over).
QList<CupsJobs::Job> jobsOf(const QList<QStringList>& records) {
    QList<CupsJobs::Job> jobs;
    QStringList header;
    for (const QStringList& fields : records) {
        if (fields.constFirst() == QLatin1String("job-id")) {
            header = fields;
            continue;
        }
        bool ok = false;
        const int id = fields.constFirst().toInt(&ok);
        if (!ok || header.isEmpty())
            continue;
        const auto field = [&](const char* name) {
            return fields.value(header.indexOf(QLatin1String(name)));
        };
        CupsJobs::Job job;
        job.id = id;
        job.submission = field("skelvane-submission");
        job.state = field("job-state");
        job.createdAt =
            QDateTime::fromSecsSinceEpoch(field("time-at-creation").toLongLong(), Qt::UTC);
        job.reasons = reasonList(field("job-state-reasons"));
        job.message = field("job-printer-state-message");
        if (header.contains(QLatin1String("number-of-documents")))
            job.documents = field("number-of-documents").toInt();
        jobs.append(job);
    }
    return jobs;
}
} // namespace

CupsJobs::CupsJobs(ShellRunner& shell, QString scratchFolder)
    : m_shell(shell), m_scratchFolder(std::move(scratchFolder)) {}

void CupsJobs::jobs(const QString& queue, QObject* context, JobsCallback done) {
    const QString request = requestFile(QStringLiteral("get-jobs.test"), kRequest);
    if (request.isEmpty()) {
        done(std::nullopt);
        return;
    }
    m_shell.startQuietly({QStringLiteral("ipptool"), QStringLiteral("-c"), QStringLiteral("-T"),
                          QStringLiteral("10"), queueUri(queue), request},
                         context, [done = std::move(done)](const ShellResult& result) {
                             done(result.succeeded ? std::optional(parseCsv(result.output))
                                                   : std::nullopt);
                         });
}

void CupsJobs::cancel(int id, QObject* context) {
    m_shell.startQuietly({QStringLiteral("cancel"), QString::number(id)}, context,
                         [](const ShellResult&) {});
}

void CupsJobs::read(const QString& queue, int firstJobId, QObject* context, ReadingCallback done) {
    const QString request = requestFile(QStringLiteral("job-status.test"), kStatusRequest);
    if (request.isEmpty()) {
        done(std::nullopt);
        return;
    }
    m_shell.startQuietly({QStringLiteral("ipptool"), QStringLiteral("-c"), QStringLiteral("-T"),
                          QStringLiteral("10"), QStringLiteral("-d"),
                          QStringLiteral("first=") + QString::number(qMax(1, firstJobId)),
                          queueUri(queue), request},
                         context, [done = std::move(done)](const ShellResult& result) {
                             done(result.succeeded ? parseReading(result.output) : std::nullopt);
                         });
}

std::optional<CupsJobs::Reading> CupsJobs::parseReading(const QString& output) {
    const QList<QStringList> records = csvRecords(output);
    // The queue's table comes last.
    const qsizetype printerHeader = records.lastIndexOf({QStringLiteral("printer-state"),
                                                         QStringLiteral("printer-state-reasons"),
                                                         QStringLiteral("printer-state-message")});
    if (printerHeader < 1 || printerHeader + 1 >= records.size())
        return std::nullopt;
    Reading reading;
    reading.jobs = jobsOf(records.mid(0, printerHeader));
    const QStringList& printer = records[printerHeader + 1];
    reading.printerState = printer.value(0);
    reading.printerReasons = reasonList(printer.value(1));
    reading.printerMessage = printer.value(2);
    return reading;
}

QList<CupsJobs::Job> CupsJobs::parseCsv(const QString& output) {
    return jobsOf(csvRecords(output));
}

QString CupsJobs::queueUri(const QString& queue) {
    QString server = qEnvironmentVariable("CUPS_SERVER");
    if (server.isEmpty() && QFileInfo::exists(QStringLiteral("/run/cups/cups.sock")))
        server = QStringLiteral("/run/cups/cups.sock");
    if (server.isEmpty())
        server = QStringLiteral("localhost:631");
    // A local socket is named by its path, with the slashes encoded.
    if (server.startsWith(QLatin1Char('/')))
        server = QString::fromLatin1(QUrl::toPercentEncoding(server));
    return QStringLiteral("ipp://") + server + QStringLiteral("/printers/") +
           QString::fromLatin1(QUrl::toPercentEncoding(queue));
}

QString CupsJobs::requestFile(const QString& name, const QByteArray& content) {
    const QString path = QDir(m_scratchFolder).filePath(name);
    if (m_written.contains(name) && QFileInfo::exists(path))
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return {};
    m_written.insert(name);
    return path;
}
