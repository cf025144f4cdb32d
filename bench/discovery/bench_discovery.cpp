// SPDX-License-Identifier: GPL-3.0-or-later
// Printer discovery and start-up, on a private CUPS server, in alternating rounds:
//  1. 50 label queues. The reference: one shell running "lpstat -v" and the two lpoptions of
//     every queue one after another. Against it: the printer catalog in this process (the app's
//     own code), with the longest time its event loop went without turning meanwhile; and the
//     app started as a user starts it, until its web service answers ListPrinters with all 50.
//  2. 10 label queues. The app against a bare Qt program (bench_floor): time until the web
//     service's port accepts, the app's own figure for its tray and web service, and resident
//     memory once idle, with the settings window built.
#include "platform/Alerts.h"
#include "platform/ProcessShellRunner.h"
#include "platform/ShellQuote.h"
#include "printers/PrinterCatalog.h"
#include "support/BenchApp.h"
#include "support/Rig.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 5;

// A round that failed: the benchmark fails with it, so that no stand-in figure enters a median.
struct RoundFailed {
    const char* what;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

double sequentialLoop(const std::vector<std::unique_ptr<Rig::LabelQueue>>& queues) {
    QString script = QStringLiteral("lpstat -v");
    for (const auto& queue : queues) {
        const QString name = Shell::quote(queue->queue());
        script += QStringLiteral("; lpoptions -p ") + name + QStringLiteral("; lpoptions -p ") +
                  name + QStringLiteral(" -l");
    }
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    if (!shell.waitForFinished(120000) || shell.exitStatus() != QProcess::NormalExit ||
        shell.exitCode() != 0)
        throw RoundFailed{"the lpstat and lpoptions loop failed"};
    return double(clock.nsecsElapsed()) / 1e9;
}

// CPU time of the calling thread, in nanoseconds (the kernel counts it in microseconds here).
qint64 threadCpuNs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000 +
            usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) *
           1000;
}

struct Reload {
    double seconds = 0;
    double longestGapMs = 0;  // between two turns of a 1 ms timer, however it came about
    double longestBusyMs = 0; // of that, the event thread's own work (its CPU time)
};

// The catalog's reload in this process, with the longest time the event loop went without
// turning meanwhile. On a busy machine a gap also holds the time the thread waited for a core;
// the busy figure is the thread's own work alone.
Reload catalogReload(int expected) {
    Alerts alerts;
    ProcessShellRunner shell(alerts);
    PrinterCatalog catalog(shell);
    QEventLoop loop;
    QObject::connect(&catalog, &PrinterCatalog::reloaded, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    QElapsedTimer gap;
    qint64 longestNs = 0;
    qint64 busySince = 0;
    qint64 longestBusyNs = 0;
    const auto turn = [&] {
        longestNs = std::max(longestNs, gap.nsecsElapsed());
        longestBusyNs = std::max(longestBusyNs, threadCpuNs() - busySince);
        gap.restart();
        busySince = threadCpuNs();
    };
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, turn);
    beat.start(1);
    clock.start();
    gap.start();
    busySince = threadCpuNs();
    catalog.reload();
    loop.exec();
    turn();
    Reload result{double(clock.nsecsElapsed()) / 1e9, double(longestNs) / 1e6,
                  double(longestBusyNs) / 1e6};
    if (catalog.labelPrinters(QString()).printers.size() != expected)
        throw RoundFailed{"the catalog did not list every printer"};
    return result;
}

QByteArray settingsFor(quint16 port) {
    return "WebService:True\rWebService_Port:" + QByteArray::number(port) +
           "\rshowNotifications:False\rDisplayStyle:1\raskPrinter:False\r";
}

// The app until ListPrinters answers with `expected` printers, in seconds.
double appUntilListed(const TestFolders& folders, int expected) {
    const quint16 port = freePort();
    BenchApp app(folders.home(), folders.dataHome(), settingsFor(port));
    app.start();
    if (app.waitForPort(port) < 0)
        throw RoundFailed{"the app's web service did not start"};
    const QJsonDocument listed = QJsonDocument::fromJson(BenchApp::get(port, "/ListPrinters"));
    const double seconds = double(app.elapsedMs()) / 1000.0;
    if (listed.array().size() != expected)
        throw RoundFailed{"ListPrinters did not list every printer"};
    return seconds;
}

struct StartUp {
    double portMs = -1;
    double ownMs = -1; // the app's own figure, from main() on
    double residentMiB = 0;
};

StartUp startUp(const TestFolders& folders, bool floor) {
    const quint16 port = freePort();
    BenchApp app(folders.home(), folders.dataHome(), settingsFor(port));
    if (floor)
        app.start(QStringLiteral(SKELVANE_BINARY_DIR "/bench/bench_floor"),
                  {QString::number(port)});
    else
        app.start();
    StartUp result;
    result.portMs = double(app.waitForPort(port));
    if (!floor) {
        static const QRegularExpression ready(
            QStringLiteral("tray and web service ready after (\\d+) ms"));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            const auto match = ready.match(QString::fromUtf8(app.errorOutput(20)));
            if (match.hasMatch()) {
                result.ownMs = match.captured(1).toDouble();
                break;
            }
        }
        BenchApp::get(port, "/ListPrinters");
    }
    QThread::sleep(3);
    result.residentMiB = app.residentMiB();
    if (result.portMs < 0 || (!floor && result.ownMs < 0) || result.residentMiB <= 0)
        throw RoundFailed{floor ? "the bare program did not start" : "the app did not start"};
    return result;
}

int run(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    TestFolders folders;
    Rig::PrivateCups cups;
    if (!cups.ok()) {
        std::fprintf(stderr, "bench_discovery: the private CUPS server did not start\n");
        return 1;
    }
    std::vector<std::unique_ptr<Rig::LabelQueue>> queues;
    for (int i = 0; i < 50; ++i) {
        queues.push_back(std::make_unique<Rig::LabelQueue>(
            QStringLiteral("Disc%1").arg(i, 2, 10, QLatin1Char('0')),
            QStringLiteral("Discovery Desk %1").arg(i, 2, 10, QLatin1Char('0'))));
        if (!queues.back()->ok())
            return 1;
    }

    std::vector<double> loop, catalog, stall, busy, app;
    for (int round = 0; round < Rounds; ++round) {
        loop.push_back(sequentialLoop(queues));
        const Reload reload = catalogReload(50);
        catalog.push_back(reload.seconds);
        stall.push_back(reload.longestGapMs);
        busy.push_back(reload.longestBusyMs);
        app.push_back(appUntilListed(folders, 50));
    }
    const double loopS = median(loop);
    std::printf("50 queues, median of %d rounds\n", Rounds);
    std::printf("  sequential shell loop (lpstat + 2 x 50 lpoptions):   %.3f s\n", loopS);
    std::printf("  catalog reload in process:                           %.3f s  ratio %.2f\n",
                median(catalog), median(catalog) / loopS);
    std::printf("  app start until ListPrinters lists all 50:           %.3f s  ratio %.2f\n",
                median(app), median(app) / loopS);
    std::printf("  longest event-loop stall during the reload:          %.1f ms (worst round "
                "%.1f ms)\n",
                median(stall), *std::max_element(stall.begin(), stall.end()));
    std::printf("    of which the event thread's own work:              %.1f ms (worst round "
                "%.1f ms)\n",
                median(busy), *std::max_element(busy.begin(), busy.end()));

    queues.resize(10);
    std::vector<double> floorPort, appPort, appOwn, floorMem, appMem;
    for (int round = 0; round < Rounds; ++round) {
        const StartUp floor = startUp(folders, true);
        const StartUp own = startUp(folders, false);
        floorPort.push_back(floor.portMs);
        floorMem.push_back(floor.residentMiB);
        appPort.push_back(own.portMs);
        appOwn.push_back(own.ownMs);
        appMem.push_back(own.residentMiB);
    }
    std::printf("10 queues, median of %d rounds\n", Rounds);
    std::printf("  bare Qt program until its port accepts:              %.0f ms\n",
                median(floorPort));
    std::printf("  app until its web service accepts:                   %.0f ms  ratio %.2f\n",
                median(appPort), median(appPort) / median(floorPort));
    std::printf("  app's own figure, main() to tray and web service:    %.0f ms\n", median(appOwn));
    std::printf("  resident memory idle, bare Qt program:               %.1f MiB\n",
                median(floorMem));
    std::printf("  resident memory idle, app with its settings window:  %.1f MiB  ratio %.2f\n",
                median(appMem), median(appMem) / median(floorMem));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const RoundFailed& failed) {
        std::fprintf(stderr, "bench_discovery: a round failed: %s\n", failed.what);
        return 1;
    }
}
