// SPDX-License-Identifier: GPL-3.0-or-later
// Central printing against a private CUPS server, a Mosquitto of its own (scripts/broker) and three
// stations (the built app, each in a process of its own with its own loopback printer):
//  1. latency from publishing a job to its last byte at the printer, p50 and p99, with 50 jobs/s
//     spread over the three stations for BENCH_SECONDS (default 10) seconds;
//  2. the same jobs sent as web-service Print requests with inline Data, at the same rate, timed
//     from the request to the last byte at the printer, side by side;
//  3. the CPU time over 120 s of the app watching an empty folder with a 1 s period (as
//     bench_intake measures its idle cost) beside the same app with central printing on and its
//     broker connection idle, side by side with a bare Qt program that wakes once a second.
#include "support/BenchApp.h"
#include "support/Rig.h"
#include "support/RunUntil.h"
#include "support/StationJobs.h"
#include "support/TestBroker.h"
#include "support/TestFolders.h"
#include "support/TestMqttClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int JobsPerSecond = 50;
constexpr int IdleSeconds = 120;
const QStringList Names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
const QString IdleStation = QStringLiteral("I");
const QString Token = QStringLiteral("bench-stations-token");

QString password(const QString& station) {
    return station + QStringLiteral("-secret");
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The nearest rank: the smallest value with at least p of them at or below it.
    const auto rank = size_t(std::ceil(p * double(values.size())));
    return values[std::clamp(rank, size_t(1), values.size()) - 1];
}

// One station: its printer in this process and the app in its own, with the web service on.
struct Station {
    QString name;
    std::unique_ptr<Rig::LabelQueue> queue;
    std::unique_ptr<BenchApp> app;
    quint16 webPort = 0;
};

QByteArray stationSettings(const QString& name, const TestBroker& broker, const QString& printer,
                           quint16 webPort) {
    return "askPrinter:False\rSelectedPrinter:" + printer.toUtf8() +
           "\rshowNotifications:False\rDisplayStyle:0\rBroker_URL:" + broker.url().toUtf8() +
           "\rBroker_Station:" + name.toUtf8() + "\rBroker_User:" + name.toUtf8() +
           "\rBroker_Password:" + password(name).toUtf8() +
           "\rWebService:True\rWebService_Port:" + QByteArray::number(webPort) +
           "\rWebService_Token:" + Token.toUtf8() + '\r';
}

// The station's data folder with the driver PPDs that add-printer left in this process's.
QString stationData(const TestFolders& folders, const QString& name) {
    const QString data =
        folders.root() + QStringLiteral("/station-") + name + QStringLiteral("/data");
    const QString drivers = data + QStringLiteral("/Quillmere/PPDS");
    QDir().mkpath(drivers);
    const QDir from(folders.driverFolder());
    for (const QString& file : from.entryList(QDir::Files))
        QFile::copy(from.filePath(file), drivers + QLatin1Char('/') + file);
    return data;
}

// What became of the jobs of a run: shared with the web requests, which may end after it.
struct Tally {
    int failures = 0;
    int open = 0; // web requests not answered yet
};

// Sends a Print request over a connection of its own (the service answers once the job is
// handed over, so requests must not wait for each other's connections).
void postPrint(quint16 port, const QString& key, const QByteArray& body,
               const std::shared_ptr<Tally>& tally) {
    auto* socket = new QTcpSocket;
    auto reply = std::make_shared<QByteArray>();
    ++tally->open;
    // Once, with the reply or the error that ended the request.
    const auto end = [socket, reply, tally, key](const QString& error) {
        if (socket->property("ended").toBool())
            return;
        socket->setProperty("ended", true);
        --tally->open;
        if (!error.isEmpty() || !reply->contains("\"Success\"")) {
            if (++tally->failures == 1)
                std::fprintf(stderr, "bench_stations: Print %s failed: %s\"%s\"\n", qPrintable(key),
                             qPrintable(error), reply->constData());
        }
        socket->deleteLater();
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [socket, reply] { *reply += socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, reply, end] {
        *reply += socket->readAll();
        end({});
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [socket, end](QAbstractSocket::SocketError error) {
                         if (error != QAbstractSocket::RemoteHostClosedError)
                             end(socket->errorString());
                     });
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, body] {
        socket->write("POST /Print HTTP/1.0\r\nHost: 127.0.0.1\r\nAuth-Token: " + Token.toUtf8() +
                      "\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
    });
    socket->connectToHost(QHostAddress::LocalHost, port);
}

struct Latencies {
    std::vector<double> ms;
    std::shared_ptr<Tally> tally = std::make_shared<Tally>();
    double seconds = 0;
};

// Sends `count` jobs at JobsPerSecond, round robin over the stations, through `send`, and times
// each from its sending to its arrival at its printer.
Latencies run(std::vector<Station>& stations, const QString& prefix, int count,
              const std::function<void(Station&, const QString& key,
                                       const std::shared_ptr<Tally>& tally)>& send) {
    Latencies result;
    QHash<QString, Clock::time_point> sent;
    QHash<QString, double> arrived;
    static const QRegularExpression keyText(QStringLiteral("\\^FD([^^]+)\\^FS"));
    std::vector<QMetaObject::Connection> listening;
    for (Station& station : stations) {
        listening.push_back(QObject::connect(
            &station.queue->printer(), &PrinterListener::jobReceived, [&](const QByteArray& bytes) {
                const QString key = keyText.match(QString::fromUtf8(bytes)).captured(1);
                if (sent.contains(key) && !arrived.contains(key))
                    arrived.insert(key, std::chrono::duration<double, std::milli>(Clock::now() -
                                                                                  sent.value(key))
                                            .count());
            }));
    }
    int next = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    const auto start = Clock::now();
    QObject::connect(&pace, &QTimer::timeout, [&] {
        // As many as are due by now: a late tick catches up rather than slowing the rate.
        const double due =
            std::chrono::duration<double>(Clock::now() - start).count() * JobsPerSecond;
        while (next < count && next <= due) {
            const QString key =
                QStringLiteral("%1-%2").arg(prefix).arg(next, 5, 10, QLatin1Char('0'));
            Station& station = stations[size_t(next) % stations.size()];
            sent.insert(key, Clock::now());
            send(station, key, result.tally);
            ++next;
        }
        if (next >= count)
            pace.stop();
    });
    pace.start(1000 / JobsPerSecond / 2);
    const bool all = runUntil(
        [&] { return arrived.size() + result.tally->failures >= count && result.tally->open == 0; },
        count * 1000 + 300000);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& connection : listening)
        QObject::disconnect(connection);
    if (!all)
        result.tally->failures = std::max(1, count - int(arrived.size()));
    for (const double ms : arrived)
        result.ms.push_back(ms);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    if (!TestBroker::available()) {
        std::fprintf(stderr, "bench_stations: mosquitto is not installed\n");
        return 1;
    }
    const int seconds = qEnvironmentVariableIsSet("BENCH_SECONDS")
                            ? qEnvironmentVariableIntValue("BENCH_SECONDS")
                            : 10;
    const int count = std::max(1, seconds * JobsPerSecond);
    TestFolders folders;
    Rig::PrivateCups cups;
    if (!cups.ok()) {
        std::fprintf(stderr, "bench_stations: the private CUPS server did not start\n");
        return 1;
    }
    QStringList credentials;
    for (const QString& name : Names + QStringList{IdleStation})
        credentials.append(name + QLatin1Char(':') + password(name));
    TestBroker broker(credentials);
    if (!broker.start()) {
        std::fprintf(stderr, "bench_stations: the broker did not start\n");
        return 1;
    }
    TestMqttClient::Options options;
    options.port = broker.port();
    TestMqttClient central(options);
    central.subscribe(QStringLiteral("skelvane/+/state"));
    if (!central.connect()) {
        std::fprintf(stderr, "bench_stations: the central client did not connect\n");
        return 1;
    }

    std::vector<Station> stations(size_t(Names.size()));
    for (qsizetype i = 0; i < Names.size(); ++i) {
        Station& station = stations[size_t(i)];
        station.name = Names[i];
        station.queue =
            std::make_unique<Rig::LabelQueue>(QStringLiteral("Bench_") + station.name,
                                              QStringLiteral("Bench Station %1").arg(station.name));
        if (!station.queue->ok())
            return 1;
        station.queue->printer().setKeepInMemory(false);
        station.webPort = freePort();
        station.app = std::make_unique<BenchApp>(
            folders.root() + QStringLiteral("/station-") + station.name + QStringLiteral("/home"),
            stationData(folders, station.name),
            stationSettings(station.name, broker, station.queue->queue(), station.webPort));
        station.app->start();
    }
    const auto online = [&](const QString& name) {
        const QList<TestMqttClient::Message> messages = central.messages();
        for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
            if (it->topic == QStringLiteral("skelvane/%1/state").arg(name))
                return it->payload == "online";
        }
        return false;
    };
    for (Station& station : stations) {
        if (station.app->waitForPort(station.webPort, 60000) < 0 ||
            !runUntil([&] { return online(station.name); }, 60000)) {
            std::fprintf(stderr, "bench_stations: station %s did not come up: %s\n",
                         qPrintable(station.name), station.app->errorOutput().constData());
            return 1;
        }
    }

    const auto viaBroker = [&](Station& station, const QString& key,
                               const std::shared_ptr<Tally>& tally) {
        if (central.publish(QStringLiteral("skelvane/%1/jobs").arg(station.name),
                            Stations::job(key, station.queue->description())) < 0)
            ++tally->failures;
    };
    const auto viaWeb = [&](Station& station, const QString& key,
                            const std::shared_ptr<Tally>& tally) {
        postPrint(station.webPort, key, Stations::job(key, station.queue->description()), tally);
    };
    // A few of each first: the stations' first jobs start their CUPS tools cold.
    const Latencies warmMqtt = run(stations, QStringLiteral("warm-mqtt"), 6, viaBroker);
    const Latencies warmWeb = run(stations, QStringLiteral("warm-web"), 6, viaWeb);
    const Latencies mqtt = run(stations, QStringLiteral("mqtt"), count, viaBroker);
    const Latencies web = run(stations, QStringLiteral("web"), count, viaWeb);
    for (Station& station : stations)
        station.app->stop();
    const int mqttFailures = mqtt.tally->failures + warmMqtt.tally->failures;
    const int webFailures = web.tally->failures + warmWeb.tally->failures;
    if (mqttFailures > 0 || webFailures > 0) {
        std::fprintf(stderr,
                     "bench_stations: %d jobs through the broker and %d through the web "
                     "service failed or did not arrive\n",
                     mqttFailures, webFailures);
        return 1;
    }

    // 3. Idle: the app as bench_intake measures it, and the same with central printing on.
    const QString empty = folders.root() + QStringLiteral("/empty");
    QDir().mkpath(empty);
    const QByteArray watching = "SelectedPrinter:" + stations[0].queue->description().toUtf8() +
                                "\rwatchFolder:True\rwatchLocation:" + empty.toUtf8() +
                                "\rwatchCheckFrequency:1\rshowNotifications:False\r";
    BenchApp plain(folders.root() + QStringLiteral("/idle-plain/home"),
                   folders.root() + QStringLiteral("/idle-plain/data"), watching);
    BenchApp station(folders.root() + QStringLiteral("/idle-station/home"),
                     folders.root() + QStringLiteral("/idle-station/data"),
                     watching + "Broker_URL:" + broker.url().toUtf8() +
                         "\rBroker_Station:" + IdleStation.toUtf8() +
                         "\rBroker_Password:" + password(IdleStation).toUtf8() + '\r');
    BenchApp floor(folders.home(), folders.root() + QStringLiteral("/floor-data"), QByteArray());
    plain.start();
    station.start();
    floor.start(QStringLiteral(SKELVANE_BINARY_DIR "/bench/bench_floor"),
                {QString::number(freePort())});
    if (!runUntil([&] { return online(IdleStation); }, 60000)) {
        std::fprintf(stderr, "bench_stations: the idle station did not come online: %s\n",
                     station.errorOutput().constData());
        return 1;
    }
    QThread::sleep(5);
    const double plainBefore = plain.cpuSeconds();
    const double stationBefore = station.cpuSeconds();
    const double floorBefore = floor.cpuSeconds();
    QThread::sleep(IdleSeconds);
    const double plainCpu = plain.cpuSeconds() - plainBefore;
    const double stationCpu = station.cpuSeconds() - stationBefore;
    const double floorCpu = floor.cpuSeconds() - floorBefore;
    const bool stayedOnline = online(IdleStation);
    if (plainBefore <= 0 || stationBefore <= 0 || floorBefore <= 0 || plainCpu <= 0 ||
        stationCpu <= 0 || floorCpu <= 0 || !stayedOnline) {
        std::fprintf(stderr, "bench_stations: the idle processes could not be read\n");
        return 1;
    }

    std::printf("%d jobs at %d/s over %zu stations, latency from sending to the last byte at "
                "the printer:\n",
                count, JobsPerSecond, stations.size());
    std::printf("  web service (Print, inline Data): p50 %8.1f ms  p99 %8.1f ms  (%.1f s)\n",
                percentile(web.ms, 0.5), percentile(web.ms, 0.99), web.seconds);
    std::printf("  broker (skelvane/<station>/jobs):  p50 %8.1f ms  p99 %8.1f ms  (%.1f s)\n",
                percentile(mqtt.ms, 0.5), percentile(mqtt.ms, 0.99), mqtt.seconds);
    std::printf("  ratio broker/web:                  p50 %8.2f     p99 %8.2f\n",
                percentile(mqtt.ms, 0.5) / percentile(web.ms, 0.5),
                percentile(mqtt.ms, 0.99) / percentile(web.ms, 0.99));
    std::printf("CPU over %d s, bare Qt program waking each second:           %.4f s\n",
                IdleSeconds, floorCpu);
    std::printf("CPU over %d s, app watching an empty folder (bench_intake):   %.4f s\n",
                IdleSeconds, plainCpu);
    std::printf("CPU over %d s, the same with central printing on, idle:      %.4f s  ratio "
                "%.2f (goal <= 1.10)\n",
                IdleSeconds, stationCpu, stationCpu / plainCpu);
    return 0;
}
