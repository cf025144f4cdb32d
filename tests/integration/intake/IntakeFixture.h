// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/CatalogLoading.h"
#include "support/EventLoop.h"
#include "support/Rig.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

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
// server, selected in the settings. Notifications are off unless a test wants them.
struct IntakeRig {
    explicit IntakeRig(const QString& description)
        : queue(QStringLiteral("Intake"), description + QLatin1Char(' ') +
                                              QString::number(QCoreApplication::applicationPid())) {
        loadPrinters(app.catalog());
        app.set(QStringLiteral("SelectedPrinter"), queue.description());
        app.set(QStringLiteral("showNotifications"), false);
        app.alerts().take();
    }
    ~IntakeRig() {
        // The batch of the last case must not outlive its queue.
        spinUntil([this] { return app.batch().printedCount() == 0; }, 3000);
    }
    IntakeRig(const IntakeRig&) = delete;
    IntakeRig& operator=(const IntakeRig&) = delete;

    Application& application() { return app.app(); }
    PrinterRef printer() { return app.catalog().printer(queue.description()); }
    QString path(const QString& relative) const { return QDir(folders.root()).filePath(relative); }

    // Hands a file or folder to the dispatch as the given origin.
    void dispatch(const QString& path, PrintOrigin origin, std::function<void()> done = {},
                  std::optional<PrintTarget> target = std::nullopt) {
        app.queue().enqueue({FileItem(path), origin, std::move(target),
                             [done = std::move(done)](const DispatchResult&) {
                                 if (done)
                                     done();
                             }});
    }

    TestFolders folders;
    TestApp app{folders.supportFolder()};
    Rig::LabelQueue queue;
};

inline QByteArray zpl(const QByteArray& text) {
    return "^XA^FO20,20^A0N,30,30^FD" + text + "^FS^XZ\n";
}
