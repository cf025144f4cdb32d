// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PpdFiles.h"
#include "support/FakeShellRunner.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// CUPS queues as discovery sees them, played by a FakeShellRunner: "lpstat -v" lists the queues
// in the order they were added, and "lpoptions -p QUEUE" and "lpoptions -p QUEUE -l" answer for
// each one the way the CUPS tools do. Lets a test build a PrinterCatalog without a CUPS server.
class FakeCupsQueues {
public:
    enum class Driver { Label, Other };

    explicit FakeCupsQueues(FakeShellRunner& shell) : m_shell(shell) { listQueues(); }

    // A queue on the label driver (its option listing carries the driver marker) or on another
    // driver. The label sizes come from a PPD in a driver folder; see installPpd().
    void add(const QString& queue, const QString& description, Driver driver = Driver::Label,
             int dpi = 203) {
        m_lines.append(QStringLiteral("device for %1: socket://127.0.0.1:9100").arg(queue));
        listQueues();
        m_shell.answer(QStringLiteral("lpoptions -p ") + queue,
                       QStringLiteral("copies=1 device-uri=socket://127.0.0.1:9100 "
                                      "job-sheets=none,none printer-info='%1' "
                                      "printer-is-accepting-jobs=true printer-is-shared=false "
                                      "printer-state=3")
                           .arg(description));
        // The label driver offers both of its resolutions; the queue's own is the marked one.
        const QString resolutions = driver == Driver::Other ? QStringLiteral("*%1dpi").arg(dpi)
                                    : dpi == 300            ? QStringLiteral("203dpi *300dpi")
                                                            : QStringLiteral("*203dpi 300dpi");
        QString listing = driver == Driver::Label
                              ? QStringLiteral("PageSize/Media Size: *w288h432 w162h90 w144h72 "
                                               "w288h288 w288h144 Custom.WIDTHxHEIGHT\n")
                              : QStringLiteral("PageSize/Media Size: *A4 Letter Legal\n");
        listing += QStringLiteral("Resolution/Resolution: ") + resolutions + QLatin1Char('\n');
        if (driver == Driver::Label)
            listing += QStringLiteral("QuillmereLabelV1/Quillmere label driver: *Yes\n");
        m_shell.answer(QStringLiteral("lpoptions -p %1 -l").arg(queue), listing);
    }

    // Takes every queue off the list; discovery only asks lpoptions about listed queues.
    void clear() {
        m_lines.clear();
        listQueues();
    }

    // Copies the project's label driver PPD of `dpi` into `driverFolder` under the name
    // discovery derives from `description`, as scripts/add-printer does.
    static bool installPpd(const QString& driverFolder, const QString& description, int dpi = 203) {
        QDir().mkpath(driverFolder);
        const QString target = QDir(driverFolder).filePath(Ppd::fileName(description));
        QFile::remove(target);
        return QFile::copy(
            QStringLiteral(SKELVANE_SOURCE_DIR "/resources/driver/quillmere-zpl-%1.ppd").arg(dpi),
            target);
    }

private:
    void listQueues() {
        m_shell.answer(QStringLiteral("lpstat -v"), m_lines.join(QLatin1Char('\n')));
    }

    FakeShellRunner& m_shell;
    QStringList m_lines;
};
