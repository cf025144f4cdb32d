// SPDX-License-Identifier: GPL-3.0-or-later
#include "CentralPrintOptions.h"

#include "JobMessages.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QCommandLineOption valueOption(const char* name, const char* valueName) {
    return QCommandLineOption(QString::fromLatin1(name), QString(), QString::fromLatin1(valueName));
}

// The first line of a password file, without its line end: what an editor or `echo` leaves.
std::optional<QString> readPassword(const QString& path, QString& problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem =
            QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

std::optional<QByteArray> readLabel(const QString& path, QString& problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Read no more than a message may carry, so a huge file is refused without filling memory.
    QByteArray data = file.read(JobMessages::MaxMessageBytes + 1);
    if (data.size() > JobMessages::MaxMessageBytes) {
        problem = QStringLiteral("%1 is larger than a job may be (64 MiB)").arg(path);
        return std::nullopt;
    }
    // "Data" is a JSON text: bytes that are not UTF-8 would reach the printer changed.
    if (QString::fromUtf8(data).toUtf8() != data) {
        problem =
            QStringLiteral("%1 is not text (UTF-8): a job carries its label as text").arg(path);
        return std::nullopt;
    }
    return data;
}

} // namespace

QString CentralPrintOptions::usage() {
    return QStringLiteral(
        "usage: skelvane-central-print --broker mqtt://HOST[:PORT] [--user USER]\n"
        "           [--password-file FILE] --station NAME (--printer NAME | --role ROLE)\n"
        "           [--key KEY] [--size NAME] [--content-type TYPE] [--cafile FILE]\n"
        "           [--repeat N] [--no-wait] [--timeout SECONDS] LABELFILE\n"
        "Publishes LABELFILE as a job to station NAME (skelvane/NAME/jobs) and prints each of\n"
        "its events (skelvane/NAME/events) as a line: accepted, handed-over, printed, failed or\n"
        "cancelled.\n"
        "  --broker         mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883)\n"
        "  --user           the broker user (default: central)\n"
        "  --password-file  the file whose first line is the password; without it, the\n"
        "                   environment variable SKELVANE_BROKER_PASSWORD\n"
        "  --printer        the station's printer, as its window lists it, or its CUPS queue\n"
        "  --role           a role of the station's Broker_Roles\n"
        "  --key            the job's key (default: made up from the time and printed); the\n"
        "                   same key again never prints a second label\n"
        "  --size           a paper size name of the printer\n"
        "  --content-type   x-application/zpl, -epl, -dpl, -tspl, -cpl or application/pdf;\n"
        "                   by default from the extension (.zpl .epl .dpl .tspl .cpl .pdf)\n"
        "  --cafile         the CA certificate for mqtts (default: the system's)\n"
        "  --repeat N       publishes N jobs with the keys KEY-1 to KEY-N and waits for all\n"
        "  --no-wait        ends once the broker has the job\n"
        "  --timeout        seconds to wait for everything (default 120)\n"
        "Exit status: 0 printed (or, with --no-wait, taken by the broker); 1 failed or\n"
        "cancelled; 2 a wrong command line or file; 3 out of time; 4 the broker could not be\n"
        "reached or refused.\n");
}

std::optional<CentralPrintOptions> CentralPrintOptions::parse(const QStringList& arguments,
                                                              const QString& password,
                                                              QString& problem) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption broker = valueOption("broker", "url");
    const QCommandLineOption user = valueOption("user", "user");
    const QCommandLineOption passwordFile = valueOption("password-file", "file");
    const QCommandLineOption station = valueOption("station", "name");
    const QCommandLineOption printer = valueOption("printer", "name");
    const QCommandLineOption role = valueOption("role", "role");
    const QCommandLineOption key = valueOption("key", "key");
    const QCommandLineOption size = valueOption("size", "name");
    const QCommandLineOption contentType = valueOption("content-type", "type");
    const QCommandLineOption caFile = valueOption("cafile", "file");
    const QCommandLineOption repeat = valueOption("repeat", "n");
    const QCommandLineOption timeout = valueOption("timeout", "seconds");
    const QCommandLineOption noWait(QStringLiteral("no-wait"));
    parser.addOptions({broker, user, passwordFile, station, printer, role, key, size, contentType,
                       caFile, repeat, timeout, noWait});
    parser.addPositionalArgument(QStringLiteral("file"), QString());
    if (!parser.parse(arguments)) {
        problem = parser.errorText();
        return std::nullopt;
    }
    for (const QCommandLineOption& once : {broker, user, passwordFile, station, printer, role, key,
                                           size, contentType, caFile, repeat, timeout}) {
        if (parser.values(once).size() > 1) {
            problem = QStringLiteral("--%1 is given more than once").arg(once.names().first());
            return std::nullopt;
        }
    }

    CentralPrintOptions options;
    static const QRegularExpression brokerForm(QStringLiteral(
        R"(^(mqtts?)://([A-Za-z0-9.-]{1,253}|\[[0-9A-Fa-f:.]+\])(?::([0-9]{1,5}))?/?$)"));
    const QRegularExpressionMatch url = brokerForm.match(parser.value(broker));
    if (!url.hasMatch()) {
        problem = parser.isSet(broker)
                      ? QStringLiteral("--broker is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]")
                      : QStringLiteral("--broker is missing");
        return std::nullopt;
    }
    options.tls = url.captured(1) == u"mqtts";
    options.host = url.captured(2);
    if (options.host.startsWith(u'['))
        options.host = options.host.mid(1, options.host.size() - 2);
    options.port =
        url.captured(3).isEmpty() ? (options.tls ? 8883 : 1883) : url.captured(3).toInt();
    if (options.port < 1 || options.port > 65535) {
        problem = QStringLiteral("--broker has no port %1").arg(options.port);
        return std::nullopt;
    }
    options.caFile = parser.value(caFile);

    static const QRegularExpression stationName(QStringLiteral(R"(^[A-Za-z0-9_-]{1,64}$)"));
    options.station = parser.value(station);
    if (!stationName.match(options.station).hasMatch()) {
        problem = parser.isSet(station)
                      ? QStringLiteral("--station is not a station name ([A-Za-z0-9_-], 1 to 64)")
                      : QStringLiteral("--station is missing");
        return std::nullopt;
    }
    if (parser.isSet(printer) == parser.isSet(role)) {
        problem = QStringLiteral("give either --printer or --role");
        return std::nullopt;
    }
    options.printer = parser.value(printer);
    options.role = parser.value(role);
    if ((parser.isSet(printer) && options.printer.isEmpty()) ||
        (parser.isSet(role) && options.role.isEmpty())) {
        problem = QStringLiteral("--printer and --role take a name");
        return std::nullopt;
    }
    options.size = parser.value(size);
    options.user = parser.isSet(user) ? parser.value(user) : QStringLiteral("central");

    bool number = true;
    if (parser.isSet(repeat))
        options.repeat = parser.value(repeat).toInt(&number);
    if (!number || options.repeat < 1 || options.repeat > 100000) {
        problem = QStringLiteral("--repeat takes a number from 1 to 100000");
        return std::nullopt;
    }
    if (parser.isSet(timeout))
        options.timeoutSeconds = parser.value(timeout).toInt(&number);
    if (!number || options.timeoutSeconds < 1 || options.timeoutSeconds > 86400) {
        problem = QStringLiteral("--timeout takes seconds from 1 to 86400");
        return std::nullopt;
    }
    options.wait = !parser.isSet(noWait);

    // A key of up to 200 characters, the repeat's "-N" included.
    options.key = parser.value(key);
    const qsizetype suffix =
        options.repeat > 1 ? QString::number(options.repeat).size() + 1 : qsizetype(0);
    if (parser.isSet(key) && (options.key.isEmpty() || options.key.size() + suffix > 200)) {
        problem = QStringLiteral("--key takes 1 to 200 characters (with --repeat's -N)");
        return std::nullopt;
    }

    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        problem = files.isEmpty() ? QStringLiteral("the label file is missing")
                                  : QStringLiteral("give one label file");
        return std::nullopt;
    }
    options.contentType = parser.isSet(contentType)
                              ? JobMessages::contentTypeNamed(parser.value(contentType))
                              : JobMessages::contentTypeOf(files.first());
    if (options.contentType.isEmpty()) {
        problem = parser.isSet(contentType)
                      ? QStringLiteral("--content-type is not one of %1")
                            .arg(JobMessages::contentTypes().join(QStringLiteral(", ")))
                      : QStringLiteral("%1 has no label extension (.zpl .epl .dpl .tspl .cpl "
                                       ".pdf): give --content-type")
                            .arg(QFileInfo(files.first()).fileName());
        return std::nullopt;
    }

    if (parser.isSet(passwordFile)) {
        const std::optional<QString> read = readPassword(parser.value(passwordFile), problem);
        if (!read)
            return std::nullopt;
        options.password = *read;
    } else {
        options.password = password;
    }

    std::optional<QByteArray> data = readLabel(files.first(), problem);
    if (!data)
        return std::nullopt;
    options.data = std::move(*data);
    return options;
}
