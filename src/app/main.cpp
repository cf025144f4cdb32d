// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/CrashReport.h"
#include "app/CrashReportFolder.h"
#include "app/CrashReportSignals.h"
#include "app/LaunchRequests.h"
#include "app/SingleInstance.h"
#include "platform/Alerts.h"
#include "platform/AutostartEntry.h"
#include "platform/DBusNotifier.h"
#include "platform/ProcessShellRunner.h"
#include "platform/SupportFolder.h"
#include "render/ZplPreview.h"
#include "settings/SettingsCommand.h"
#include "ui/ConnectionsPane.h"
#include "ui/DialogFolderChooser.h"
#include "ui/LabelWindow.h"
#include "ui/MessageBoxAlerts.h"
#include "ui/SelectPrinterDialog.h"
#include "ui/SettingsWindow.h"
#include "ui/SkelvaneApplication.h"
#include "ui/StatusItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Off unless asked for (QT_LOGGING_RULES="skelvane.startup.info=true"): where start-up time goes.
Q_LOGGING_CATEGORY(lcStartup, "skelvane.startup", QtWarningMsg)

// A later launch: hand the arguments to the running instance and end, without opening the
// display.
int handOver(SingleInstance& instance, int argc, char** argv) {
    QCoreApplication core(argc, argv);
    instance.sendToPrimary(QDir::currentPath(), QCoreApplication::arguments().mid(1),
                           [](bool delivered) { QCoreApplication::exit(delivered ? 0 : 1); });
    return QCoreApplication::exec();
}

// "skelvane config ...": changes the settings file and ends, without a display and without
// reaching a running instance, which takes the change from the file.
int runSettingsCommand(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    Alerts alerts;
    QByteArray out;
    const int status = SettingsCommand(SupportFolder::defaultPath(), alerts)
                           .run(QCoreApplication::arguments().mid(2), out);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return status;
}

// On a machine without a desktop (a server, a shell over SSH) the program runs as the headless
// service does instead of ending at start: no window, no tray item. A platform the user named
// stands.
void runOffscreenWithoutADisplay(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            return;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::fprintf(stderr, "skelvane: no display found; running without a window or tray item\n");
}

bool isHeadless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// The tray item shows the tracker's recent jobs and drives cancel, print again and resume.
void connectJobs(JobTracker& tracker, StatusItem& item) {
    const auto show = [&tracker, &item] {
        item.showJobs(tracker.recent(), tracker.hasStuckJob(), tracker.stoppedQueues());
    };
    show();
    QObject::connect(&tracker, &JobTracker::changed, &item, show);
    QObject::connect(&item, &StatusItem::cancelRequested, &tracker, &JobTracker::cancel);
    QObject::connect(&item, &StatusItem::printAgainRequested, &tracker,
                     [&tracker](int key) { tracker.printAgain(key); });
    QObject::connect(&item, &StatusItem::resumeRequested, &tracker, &JobTracker::resume);
}

// The tray's Printers section: each label printer of the catalog with its last known condition;
// opening the menu asks the printers again.
void connectPrinters(Application& app, StatusItem& item) {
    const auto show = [&app, &item] {
        QList<StatusItem::PrinterLine> lines;
        for (const PrinterRef& printer : app.catalog().table().printers()) {
            if (printer->hasLabelDriver())
                lines.append({printer->description(), app.printerCondition(printer->queueName())});
        }
        item.showPrinters(lines);
    };
    show();
    QObject::connect(&app.catalog(), &PrinterCatalog::reloaded, &item, show);
    QObject::connect(&app, &Application::printerConditionChanged, &item, show);
    QObject::connect(&item, &StatusItem::menuOpening, &app, &Application::checkPrinters);
}

// "Show Label" draws the job's kept copy at its printer's density in a window of its own; asked
// again, the job's open window comes to the front.
void connectShowLabel(Application& app, StatusItem& item) {
    auto windows = std::make_shared<QHash<int, QPointer<LabelWindow>>>();
    QObject::connect(&item, &StatusItem::showLabelRequested, &app, [&app, windows](int key) {
        windows->removeIf([](const auto& entry) { return entry.value().isNull(); });
        QPointer<LabelWindow>& window = (*windows)[key];
        if (!window) {
            const std::optional<TrackedJob> job = app.jobTracker().job(key);
            if (!job)
                return;
            const PrinterRef printer = app.catalog().printer(job->printer);
            window = new LabelWindow(*job, printer ? printer->dotsPerInch() : 0, &ZplPreview::draw);
        }
        window->show();
        window->raise();
        window->activateWindow();
    });
}

// The widgets, connected to the services they show and drive.
void connectWidgets(Application& app, SettingsWindow& window, QPointer<StatusItem>& statusItem) {
    QObject::connect(&app, &Application::settingsWindowRequested, &window,
                     &SettingsWindow::showAndRaise);
    QObject::connect(&window, &SettingsWindow::filesDropped, &app, &Application::dropFiles);
    QObject::connect(&window, &SettingsWindow::quitRequested, qApp,
                     [] { QCoreApplication::exit(0); });
    // Watching restarts on the confirmed folder, and what already lies there is printed once.
    QObject::connect(&window, &SettingsWindow::watchingConfirmed, &app, [&app] {
        app.folderWatcher().restart();
        app.folderWatcher().tick();
    });
    // The Connections page shows how central printing stands.
    window.connectionsPane().setCentralPrintingState(app.centralPrintingState());
    QObject::connect(&app, &Application::centralPrintingStateChanged, &window.connectionsPane(),
                     &ConnectionsPane::setCentralPrintingState);
    QObject::connect(&app.printerChooser(), &PrinterChooser::choiceRequested, &window,
                     [](PrinterChoiceModel& model) { SelectPrinterDialog::ask(model); });
    QObject::connect(&app, &Application::statusItemWanted, &window,
                     [&app, &statusItem](bool wanted) {
                         // A headless run or a desktop without a tray has nowhere to show it.
                         if (!wanted || isHeadless() || !QSystemTrayIcon::isSystemTrayAvailable()) {
                             delete statusItem;
                             return;
                         }
                         if (statusItem)
                             return;
                         statusItem = new StatusItem(QApplication::applicationVersion(), &app);
                         QObject::connect(statusItem, &StatusItem::settingsRequested, &app,
                                          &Application::showSettings);
                         QObject::connect(statusItem, &StatusItem::quitRequested, qApp,
                                          [] { QCoreApplication::exit(0); });
                         connectJobs(app.jobTracker(), *statusItem);
                         connectPrinters(app, *statusItem);
                         connectShowLabel(app, *statusItem);
                     });
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer startClock;
    startClock.start();
    CrashReport::installTerminateHandler();
    if (argc > 1 && qstrcmp(argv[1], "config") == 0)
        return runSettingsCommand(argc, argv);

    SingleInstance instance;
    if (instance.claim() == SingleInstance::Role::Secondary)
        return handOver(instance, argc, argv);

    runOffscreenWithoutADisplay(argc, argv);
    SkelvaneApplication qapp(argc, argv, &CrashReport::endAfter);
    QApplication::setApplicationName(QStringLiteral("Skelvane"));
    QApplication::setApplicationVersion(QStringLiteral(SKELVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("skelvane"));
    QApplication::setQuitOnLastWindowClosed(false);

    MessageBoxAlerts alerts;
    DBusNotifier notifier;
    ProcessShellRunner shell(alerts);
    qCInfo(lcStartup, "display opened after %lld ms", startClock.elapsed());
    Application app(QString(), alerts, notifier, shell);
    // A dialog nobody can see would hold the dispatch for good: the settings' printer is used.
    app.printerChooser().setCanAsk(!isHeadless());
    CrashReportSignals::install(CrashReportFolder::path(app.settings().supportFolder()));
    qCInfo(lcStartup, "services built after %lld ms", startClock.elapsed());
    DialogFolderChooser folderChooser;
    // The demo keeps its login entry in its own folder: SKELVANE_AUTOSTART_HOME stands in for the
    // desktop's configuration folder then.
    AutostartEntry autostart(QCoreApplication::applicationFilePath(),
                             qEnvironmentVariable("SKELVANE_AUTOSTART_HOME"));
    SettingsWindow settingsWindow({app.settings(), app.catalog(),
                                   app.dispatchQueue().batch().selection(), alerts, folderChooser,
                                   autostart, QApplication::applicationVersion()});
    // Without a tray the window is the way in: it comes up at start and keeps its taskbar entry.
    const bool trayAvailable = isHeadless() || QSystemTrayIcon::isSystemTrayAvailable();
    settingsWindow.setTrayAvailable(trayAvailable);
    QPointer<StatusItem> statusItem;
    connectWidgets(app, settingsWindow, statusItem);
    qCInfo(lcStartup, "settings window built after %lld ms", startClock.elapsed());
    // Known before start-up writes the defaults of a first run.
    const bool firstRun = !QFileInfo::exists(app.settings().filePath());

    // Listen before the start-up work, so that launches meanwhile queue up instead of failing.
    instance.listen();
    // Requests that arrive while start-up runs wait for it, so that they meet a loaded window.
    bool started = false;
    QList<LaunchRequest> waiting =
        LaunchRequests::fromArguments(QDir::currentPath(), QApplication::arguments().mid(1), false);
    QObject::connect(
        &instance, &SingleInstance::requestReceived, &app,
        [&app, &started, &waiting](const QString& workingFolder, const QStringList& arguments) {
            const auto requests = LaunchRequests::fromArguments(workingFolder, arguments, true);
            if (started)
                app.handle(requests);
            else
                waiting.append(requests);
        });
    QObject::connect(
        &app, &Application::ready, &app,
        [&app, &settingsWindow, &started, &waiting, &startClock, firstRun, trayAvailable] {
            qCInfo(lcStartup, "printers known after %lld ms", startClock.elapsed());
            settingsWindow.loadScreen(firstRun);
            if (!trayAvailable)
                app.showSettings();
            started = true;
            const QList<LaunchRequest> requests = std::exchange(waiting, {});
            app.handle(requests);
        });
    // From the event loop, so that the last resort covers start-up too.
    QTimer::singleShot(0, &app, [&app, &startClock] {
        app.start();
        qCInfo(lcStartup, "tray and web service ready after %lld ms", startClock.elapsed());
    });
    const int status = QApplication::exec();
    // The server's sockets go before the application object that they need.
    instance.close();
    return status;
}
