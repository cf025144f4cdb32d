// SPDX-License-Identifier: GPL-3.0-or-later
// Watched-folder throughput and idle cost, against a private CUPS server and a loopback printer:
//  1. a plain shell loop of "lpr -l" over 500 small ZPL files, timed until the printer has them
//  all;
//  2. the same 500 files placed in the watched folder (1 s period), timed until the printer has
//     them all, against the floor of 500 x 100 ms (the pause after each file) plus step 1; and,
//     per file, the program's own time beyond the designed 100 ms pause beside the lpr loop's;
//  3. the CPU time the app itself spends over 120 s watching an empty folder with a 1 s period,
//     read from /proc from outside, side by side with a bare Qt program that wakes once a second.
#include "platform/ShellQuote.h"
#include "support/BenchApp.h"
#include "support/Rig.h"
#include "support/RunUntil.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int Files = 500;
constexpr int IdleSeconds = 120;

void makeFiles(const QString& folder) {
    QDir().mkpath(folder);
    const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
    for (int i = 0; i < Files; ++i) {
        QFile file(
            QDir(folder).filePath(QStringLiteral("label%1.zpl").arg(i, 3, 10, QLatin1Char('0'))));
        file.open(QIODevice::WriteOnly);
        file.write("^XA^FO50,50^A0N,40,40^FDLabel " + QByteArray::number(i) + "^FS^XZ\n");
        file.close();
        file.open(QIODevice::ReadWrite);
        file.setFileTime(old, QFileDevice::FileModificationTime);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    TestFolders folders;
    Rig::PrivateCups cups;
    if (!cups.ok()) {
        std::fprintf(stderr, "bench_intake: the private CUPS server did not start\n");
        return 1;
    }
    QDir().mkpath(folders.supportFolder());
    TestApp test(folders.supportFolder());
    Application& app = test.app();
    Rig::LabelQueue queue(QStringLiteral("Bench"), QStringLiteral("Bench Printer"));
    if (!queue.ok())
        return 1;
    queue.printer().setKeepInMemory(false);
    app.catalog().reload();
    const QString watched = folders.root() + QStringLiteral("/watched");
    const QString staging = folders.root() + QStringLiteral("/staging");
    QDir().mkpath(watched);
    test.set(QStringLiteral("SelectedPrinter"), queue.description());
    test.set(QStringLiteral("showNotifications"), false);
    test.set(QStringLiteral("watchLocation"), watched);
    test.set(QStringLiteral("watchCheckFrequency"), 1);

    // 1. Plain lpr in a shell loop.
    makeFiles(staging);
    QElapsedTimer clock;
    clock.start();
    QProcess loop;
    loop.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"), QStringLiteral("for f in ") + Shell::quote(staging) +
                                          QStringLiteral("/*.zpl; do lpr -P ") +
                                          Shell::quote(queue.queue()) +
                                          QStringLiteral(" -l \"$f\" || exit 1; done")});
    if (!runUntil([&] { return queue.jobCount() >= Files; }, 600000)) {
        std::fprintf(stderr, "bench_intake: the lpr loop did not print every file\n");
        return 1;
    }
    const double lprSeconds = double(clock.elapsed()) / 1000.0;
    // The loop has usually ended already, and waitForFinished() is false for an ended process.
    if ((loop.state() != QProcess::NotRunning && !loop.waitForFinished(60000)) ||
        loop.exitStatus() != QProcess::NormalExit || loop.exitCode() != 0) {
        std::fprintf(stderr, "bench_intake: the lpr loop failed\n");
        return 1;
    }

    // 2. The same files placed in the watched folder (renamed, so they are not being written).
    makeFiles(staging);
    const int before = queue.jobCount();
    app.folderWatcher().start();
    clock.restart();
    for (const QString& name : QDir(staging).entryList(QDir::Files))
        QFile::rename(QDir(staging).filePath(name), QDir(watched).filePath(name));
    if (!runUntil([&] { return queue.jobCount() >= before + Files; }, 900000)) {
        std::fprintf(stderr, "bench_intake: the watched folder did not print every file\n");
        return 1;
    }
    const double watchSeconds = double(clock.elapsed()) / 1000.0;
    if (!runUntil([&] { return !app.dispatchQueue().isBusy(); }, 60000) ||
        !QDir(watched).isEmpty() || !test.alerts().take().isEmpty() ||
        queue.jobCount() != before + Files) {
        std::fprintf(stderr, "bench_intake: the watched folder left files, alerts or extra jobs\n");
        return 1;
    }
    const double floorSeconds = Files * 0.1 + lprSeconds;
    // Per file: what lpr alone takes, and what the program takes beyond its designed pause (its
    // own work plus the lpr it runs).
    const double lprPerFileMs = lprSeconds * 1000.0 / Files;
    const double ownPerFileMs = (watchSeconds - Files * 0.1) * 1000.0 / Files;

    app.folderWatcher().stop();

    // 3. Idle cost of the app watching an empty folder, measured from outside.
    const QString empty = folders.root() + QStringLiteral("/empty");
    QDir().mkpath(empty);
    BenchApp watching(folders.home(), folders.dataHome(),
                      "SelectedPrinter:" + queue.description().toUtf8() +
                          "\rwatchFolder:True\rwatchLocation:" + empty.toUtf8() +
                          "\rwatchCheckFrequency:1\rshowNotifications:False\r");
    BenchApp floor(folders.home(), folders.root() + QStringLiteral("/floor-data"), QByteArray());
    watching.start();
    floor.start(QStringLiteral(SKELVANE_BINARY_DIR "/bench/bench_floor"),
                {QString::number(quint16(40000 + QCoreApplication::applicationPid() % 20000))});
    QThread::sleep(5);
    const double appBefore = watching.cpuSeconds();
    const double floorBefore = floor.cpuSeconds();
    QThread::sleep(IdleSeconds);
    const double idleCpu = watching.cpuSeconds() - appBefore;
    const double floorCpu = floor.cpuSeconds() - floorBefore;
    if (appBefore <= 0 || floorBefore <= 0 || idleCpu < 0 || floorCpu <= 0) {
        std::fprintf(stderr, "bench_intake: the idle processes could not be read\n");
        return 1;
    }

    std::printf("plain lpr loop, %d files:            %.2f s\n", Files, lprSeconds);
    std::printf("floor (%d x 100 ms + lpr loop):      %.2f s\n", Files, floorSeconds);
    std::printf("watched folder, %d files:           %.2f s\n", Files, watchSeconds);
    std::printf("ratio to floor:                      %.3f (goal <= 1.1)\n",
                watchSeconds / floorSeconds);
    std::printf("per file, plain lpr:                 %.1f ms\n", lprPerFileMs);
    std::printf("per file, program beyond 100 ms pause: %.1f ms (%.2fx plain lpr)\n", ownPerFileMs,
                ownPerFileMs / lprPerFileMs);
    std::printf("CPU over %d s, bare Qt program waking each second:  %.4f s\n", IdleSeconds,
                floorCpu);
    std::printf("CPU over %d s, app watching an empty folder (1 s):   %.4f s  ratio %.2f (goal "
                "<= 0.02 s)\n",
                IdleSeconds, idleCpu, idleCpu / floorCpu);
    return 0;
}
