// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/LaunchRequest.h"
#include "intake/AfterPrint.h"
#include "intake/BrokerConnection.h"
#include "intake/DispatchQueue.h"
#include "intake/DownloadFolder.h"
#include "intake/Downloader.h"
#include "intake/FileGathering.h"
#include "intake/FolderWatcher.h"
#include "intake/PrintJournal.h"
#include "intake/PrintRecovery.h"
#include "intake/RemoteJobQueue.h"
#include "intake/StationInbox.h"
#include "platform/FileItem.h"
#include "platform/SystemClock.h"
#include "platform/WriteTracker.h"
#include "printers/CupsJobs.h"
#include "printers/PrinterCatalog.h"
#include "printers/PrinterChooser.h"
#include "printers/PrinterStatusMonitor.h"
#include "printing/JobTracker.h"
#include "printing/LabelPrinter.h"
#include "printing/PrinterProblemNotices.h"
#include "settings/SettingsFileWatcher.h"
#include "settings/SettingsStore.h"
#include "web/HttpServer.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

class Alerts;
class Notifier;
class ShellRunner;

// The composition root: builds every service of the program, wires them with signals and starts
// them. It is the only place that knows them all; the widgets are connected to it by main().
class Application final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Application)
public:
    // `supportFolder` empty: the user's data folder + "/Quillmere".
    Application(const QString& supportFolder, Alerts& alerts, Notifier& notifier,
                ShellRunner& shell, QObject* parent = nullptr);
    ~Application() override;

    // Start-up: settings, what the last run left on its way to CUPS, watched folder, web
    // service, status item, while the printers are read from CUPS; dispatches wait for them, and
    // ready() follows once they are known, and then word of a crash report the last run kept.
    void start();

    // Carries out what launches of the program asked for, in order.
    void handle(const QList<LaunchRequest>& requests);
    // A document the desktop asked us to open: dispatched as dropped when it exists.
    void openDocument(const FileItem& item);
    // Files dropped on the settings window, in the drag's order; each one is its own dispatch.
    void dropFiles(const QList<FileItem>& items);
    // A skvln:// link, when the link scheme is switched on.
    void openLink(const QString& link);
    // The reopen request of a bare launch: the settings window comes up.
    void reopen();
    void showSettings();

    // The web service on the "WebService_Port" setting. The server is made on the first start
    // and kept; a stop only ends listening; a restart picks up a changed port.
    void startWebService();
    void stopWebService();
    void restartWebService();
    HttpServer* webServer() const { return m_server; }

    SettingsStore& settings() { return m_settings; }
    PrinterCatalog& catalog() { return m_catalog; }
    PrinterChooser& printerChooser() { return m_chooser; }
    DispatchQueue& dispatchQueue() { return m_queue; }
    FolderWatcher& folderWatcher() { return m_watcher; }
    RemoteJobQueue& remoteJobs() { return m_remoteJobs; }
    Alerts& alerts() { return m_alerts; }
    JobTracker& jobTracker() { return m_tracker; }
    PrinterStatusMonitor& printerStatus() { return m_printerStatus; }

    // A printer's own condition, from its last status reply; unknown until it has answered.
    PrinterCondition printerCondition(const QString& queue) const;
    // Asks every printer of ours again (the tray menu or the settings window opened).
    void checkPrinters();
    // Asks one printer, when it may be asked, and calls `done` with its answer.
    void checkPrinter(const QString& queue, QObject* context,
                      std::function<void(const PrinterCondition&)> done);
    // The description users know a queue by; the queue's own name when the catalog has none.
    QString printerOfQueue(const QString& queue) const;
    // How the station's connection to its broker stands, in words for the Connections pane:
    // "Off", "Connecting to HOST…", "Online", "Offline: WHY; trying again at HH:MM:SS".
    QString centralPrintingState() const { return m_centralState; }

Q_SIGNALS:
    // Start-up is over: the printers are known and dispatches run.
    void ready();
    void settingsWindowRequested();
    // Display styles 1 and 2 want the status item; 0 none.
    void statusItemWanted(bool wanted);
    // A printer of ours reported a condition other than the last one.
    void printerConditionChanged(const QString& queue, const PrinterCondition& condition);
    // centralPrintingState() changed.
    void centralPrintingStateChanged(const QString& text);

private:
    void onPrintersKnown(bool firstRun);
    void onSettingChanged(const QString& key);
    void onFolderVanished(const QString& location);
    // Printing may start: the printers are known and what the last run left is settled.
    void releaseDispatch();
    // Connects to the broker of the settings, or leaves it when central printing is off.
    void restartCentralPrinting();
    void onBrokerStateChanged(BrokerConnection::State state);

    Alerts& m_alerts;
    ShellRunner& m_shell;
    SystemClock m_clock;
    SettingsStore m_settings;
    SettingsFileWatcher m_settingsFile;
    PrinterCatalog m_catalog;
    FileGathering m_gathering;
    LabelPrinter m_labelPrinter;
    AfterPrint m_afterPrint;
    PrinterChooser m_chooser;
    PrintJournal m_journal;
    WriteTracker m_writes;
    DispatchQueue m_queue;
    FolderWatcher m_watcher;
    QNetworkAccessManager m_network;
    DownloadFolder m_downloadFolder;
    Downloader m_downloader;
    RemoteJobQueue m_remoteJobs;
    CupsJobs m_cupsJobs;
    JobTracker m_tracker;
    PrinterStatusMonitor m_printerStatus;
    PrinterProblemNotices m_printerNotices;
    PrintRecovery m_recovery;
    BrokerConnection m_broker;
    StationInbox m_stations;
    QPointer<HttpServer> m_server;
    QString m_centralState = QStringLiteral("Off");
};
