// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/App.h"
#include "printers/PrinterDiscovery.h"
#include "printers/PrinterTable.h"
#include "printing/BatchState.h"
#include "support/EventLoop.h"
#include "support/RecordingAlerts.h"
#include "support/Rig.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <functional>
#include <memory>

// A file whose modification time lies in the past, like one moved in from elsewhere.
inline QString writeOldFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.flush();
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                         QFileDevice::FileModificationTime);
    }
    return path;
}

// The application with its settings in a private folder and one label queue on the private CUPS
// server, selected in the settings.
struct IntakeRig {
    explicit IntakeRig(const QString& description) {
        QDir().mkpath(folders.supportFolder());
        app = std::make_unique<App>(folders.supportFolder());
        app->prefs();
        queue = std::make_unique<Rig::LabelQueue>(
            QStringLiteral("Intake"),
            description + QLatin1Char(' ') + QString::number(QCoreApplication::applicationPid()));
        Printers::LoadPrinters();
        prefs().set(QStringLiteral("SelectedPrinter"), queue->description());
        prefs().set(QStringLiteral("showNotifications"), false);
        RecordingAlerts::take();
    }
    ~IntakeRig() {
        // The batch of the last case must not outlive its queue.
        spinUntil([] { return Printing::state().printedCount == 0; }, 3000);
    }

    Prefs& prefs() { return app->prefs(); }
    PrinterRef printer() const { return Printers::AvailablePrinters().value(queue->description()); }
    QString path(const QString& relative) const { return QDir(folders.root()).filePath(relative); }

    TestFolders folders;
    std::unique_ptr<App> app;
    std::unique_ptr<Rig::LabelQueue> queue;
};

inline QByteArray zpl(const QByteArray& text) {
    return "^XA^FO20,20^A0N,30,30^FD" + text + "^FS^XZ\n";
}
