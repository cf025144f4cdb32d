// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "app/CrashReportFolder.h"
#include "app/NilObjectError.h"
#include "intake/BrokerOptions.h"
#include "intake/LinkParser.h"
#include "platform/Alerts.h"
#include "platform/SupportFolder.h"
#include "platform/TextRules.h"
#include "render/ZplPreview.h"
#include "web/HttpServer.h"
#include "web/ListenFailure.h"
#include "web/PrintApi.h"
#include "web/PrintKeys.h"

#include <QDir>
#include <QLocale>
#include <QLoggingCategory>

// Off unless asked for (QT_LOGGING_RULES="skelvane.windows.info=true"): lets a test see the
// settings window come up in a running instance.
namespace {
Q_LOGGING_CATEGORY(lcWindows, "skelvane.windows", QtWarningMsg)

// Our jobs as the printer status monitor needs them. A job just handed over may be on its way to
// the printer already: it counts as being sent until CUPS says otherwise.
QList<QueueJob> queueJobs(const QList<TrackedJob>& jobs) {
    using Phase = QueueJob::Phase;
    QList<QueueJob> result;
    for (const TrackedJob& job : jobs) {
        Phase phase = Phase::Ended;
        if (job.state == TrackedJob::State::Printed)
            phase = Phase::Completed;
        else if (job.isOpen())
            phase =
                job.state == TrackedJob::State::Sent || job.status == QLatin1String("processing")
                    ? Phase::Sending
                    : Phase::Waiting;
        result.append({job.key, job.queue, phase});
    }
    return result;
}

QString usableSupportFolder(const QString& folder) {
    if (folder.isEmpty())
        return SupportFolder::defaultPath();
    QDir().mkpath(folder);
    return folder;
}
} // namespace

Application::Application(const QString& supportFolder, Alerts& alerts, Notifier& notifier,
                         ShellRunner& shell, QObject* parent)
    : QObject(parent), m_alerts(alerts), m_shell(shell),
      m_settings(usableSupportFolder(supportFolder), alerts), m_settingsFile(m_settings),
      m_catalog(shell), m_gathering(m_settings), m_labelPrinter(m_settings, shell, alerts),
      m_afterPrint(m_settings, alerts, m_clock), m_chooser(m_catalog, m_settings, alerts),
      m_journal(
          QDir(m_settings.supportFolder()).filePath(QString::fromLatin1(PrintJournal::FileName))),
      m_queue({m_settings, m_gathering, m_chooser, m_labelPrinter, m_afterPrint, m_journal,
               m_writes, notifier, alerts, m_clock}),
      m_watcher(m_settings, m_queue, m_writes), m_downloader(m_network, m_downloadFolder),
      m_remoteJobs(m_catalog, m_queue, m_downloader, alerts),
      m_cupsJobs(shell, m_settings.supportFolder()),
      m_tracker(m_cupsJobs, shell, notifier, m_settings, m_clock,
                QDir(m_settings.supportFolder()).filePath(QStringLiteral("Jobs"))),
      m_printerStatus(shell, m_catalog, m_clock, m_settings.supportFolder()),
      m_printerNotices(notifier, m_settings,
                       [this](const QString& queue) { return printerOfQueue(queue); }),
      m_recovery(m_journal, m_cupsJobs, m_afterPrint, m_settings, alerts), m_broker(m_clock),
      m_stations({m_settings, m_catalog, m_queue, &m_tracker, m_clock},
                 QDir(m_settings.supportFolder()).filePath(QStringLiteral("stationJobs"))) {
    m_afterPrint.setStationFolder(m_stations.spool().folder());
    // A job is acknowledged to the broker once the station has recorded it.
    m_broker.setJobHandler(
        [this](const QByteArray& payload) { return m_stations.receive(payload); });
    connect(&m_stations, &StationInbox::event, this,
            [this](const QByteArray& json, const QString& tag) {
                m_broker.publish("events", json, tag);
            });
    connect(&m_broker, &BrokerConnection::delivered, &m_stations, &StationInbox::noteTold);
    connect(&m_broker, &BrokerConnection::stateChanged, this, &Application::onBrokerStateChanged);
    m_queue.setTracker(&m_tracker);
    connect(&m_tracker, &JobTracker::changed, &m_printerStatus,
            [this] { m_printerStatus.setJobs(queueJobs(m_tracker.kept())); });
    // What a printer says reaches the jobs sent to it and the user.
    connect(&m_printerStatus, &PrinterStatusMonitor::conditionChanged, this,
            &Application::printerConditionChanged);
    connect(this, &Application::printerConditionChanged, &m_tracker,
            &JobTracker::notePrinterCondition);
    connect(this, &Application::printerConditionChanged, &m_printerNotices,
            &PrinterProblemNotices::notePrinterCondition);
    // The printer of the settings is gone: stop watching and let the user choose another.
    connect(&m_chooser, &PrinterChooser::printerMissing, this, [this] {
        m_watcher.stop();
        showSettings();
    });
    connect(&m_watcher, &FolderWatcher::folderVanished, this, &Application::onFolderVanished);
    connect(&m_settings, &SettingsStore::changed, this, &Application::onSettingChanged);
}

Application::~Application() {
    // The broker hears "offline" now rather than from the will later.
    m_broker.stop();
}

void Application::start() {
    const bool firstRun = m_settings.load() == SettingsStore::LoadResult::FirstRun;
    // A hand edit of the file while the program runs is taken as the settings window's are.
    m_settingsFile.start();
    // Reading CUPS takes a while with many queues: the rest starts meanwhile.
    m_catalog.reload();
    m_queue.setOnHold(true);
    // Before anything is printed again: a file the last run handed over is not printed twice.
    m_recovery.start();
    // App Nap and the Dock have no counterpart here: timers are not throttled, and the window
    // list shows the settings window whenever it is open.
    m_watcher.startAtLaunch();
    if (m_settings.webService())
        startWebService();
    if (m_settings.displayStyle() > 0)
        Q_EMIT statusItemWanted(true);
    // The reading started above, or one already running that it joined.
    connect(
        &m_catalog, &PrinterCatalog::reloaded, this,
        [this, firstRun] { onPrintersKnown(firstRun); }, Qt::SingleShotConnection);
}

void Application::onPrintersKnown(bool firstRun) {
    if (PaperSizeRef size =
            m_catalog.sizeByKeyword(m_settings.selectedPrinter(), m_settings.selectedSize()))
        m_queue.batch().selection().setSize(size);
    Q_EMIT ready();
    if (firstRun)
        showSettings();
    // Nothing prints before the recovery has settled what the last run left.
    if (m_recovery.isRunning())
        connect(
            &m_recovery, &PrintRecovery::finished, this, [this] { releaseDispatch(); },
            Qt::SingleShotConnection);
    else
        releaseDispatch();
    // A report the last run kept on disk: the user learns where it is, once.
    const QStringList reports =
        CrashReportFolder::takeUntold(CrashReportFolder::path(m_settings.supportFolder()));
    if (!reports.isEmpty())
        m_alerts.show(CrashReportFolder::notice(reports));
}

void Application::releaseDispatch() {
    m_queue.setOnHold(false);
    // The jobs of the last run go first; new ones are taken once the printers they name are known.
    m_stations.start();
    restartCentralPrinting();
}

void Application::restartCentralPrinting() {
    if (!m_stations.isStarted())
        return;
    const QString user =
        m_settings.brokerUser().isEmpty() ? m_settings.brokerStation() : m_settings.brokerUser();
    const auto options =
        m_settings.centralPrinting()
            ? BrokerOptions::from(m_settings.brokerUrl(), m_settings.brokerStation(), user,
                                  m_settings.brokerPassword(), m_settings.brokerCaFile())
            : std::nullopt;
    if (options)
        m_broker.start(*options);
    else
        m_broker.stop();
}

void Application::onBrokerStateChanged(BrokerConnection::State state) {
    QString text;
    switch (state) {
    case BrokerConnection::State::Off:
        text = m_broker.problem().isEmpty() ? QStringLiteral("Off")
                                            : QStringLiteral("Off: ") + m_broker.problem();
        break;
    case BrokerConnection::State::Resolving:
    case BrokerConnection::State::Connecting:
        text = QStringLiteral("Connecting to %1…").arg(m_settings.brokerUrl());
        break;
    case BrokerConnection::State::Online:
        text = QStringLiteral("Online");
        break;
    case BrokerConnection::State::Waiting:
        text = QStringLiteral("Offline: %1; trying again at %2")
                   .arg(m_broker.problem(),
                        m_broker.retryAt().time().toString(QStringLiteral("HH:mm:ss")));
        break;
    }
    if (text == m_centralState)
        return;
    m_centralState = text;
    Q_EMIT centralPrintingStateChanged(text);
}

void Application::handle(const QList<LaunchRequest>& requests) {
    for (const LaunchRequest& request : requests) {
        switch (request.kind) {
        case LaunchRequest::Kind::OpenLink:
            openLink(request.text);
            break;
        case LaunchRequest::Kind::OpenDocument:
            openDocument(FileItem(request.text));
            break;
        case LaunchRequest::Kind::Reopen:
            reopen();
            break;
        case LaunchRequest::Kind::TestUnhandledError:
            throw NilObjectError("test request: an absent object was used");
        }
    }
}

void Application::openDocument(const FileItem& item) {
    if (!item.isNull() && item.exists())
        m_queue.enqueue({item, PrintOrigin::Dropped, std::nullopt, {}});
}

void Application::dropFiles(const QList<FileItem>& items) {
    for (const FileItem& item : items) {
        if (!item.isNull() && item.exists() && item.isReadable())
            m_queue.enqueue({item, PrintOrigin::Dropped, std::nullopt, {}});
    }
}

void Application::openLink(const QString& link) {
    if (!m_settings.urlScheme()) {
        m_alerts.show(QStringLiteral("URL Scheme Not Enabled\n\nPlease enable the URL Scheme in "
                                     "the Skelvane Connection settings"));
        return;
    }
    m_remoteJobs.add(LinkParser::parse(link));
}

void Application::reopen() {
    showSettings();
}

void Application::showSettings() {
    qCInfo(lcWindows, "settings window shown");
    m_printerStatus.checkAll();
    Q_EMIT settingsWindowRequested();
}

PrinterCondition Application::printerCondition(const QString& queue) const {
    return m_printerStatus.condition(queue);
}

void Application::checkPrinters() {
    m_printerStatus.checkAll();
}

void Application::checkPrinter(const QString& queue, QObject* context,
                               std::function<void(const PrinterCondition&)> done) {
    m_printerStatus.check(queue, context, std::move(done));
}

QString Application::printerOfQueue(const QString& queue) const {
    for (const PrinterRef& printer : m_catalog.table().printers()) {
        if (printer->queueName() == queue)
            return printer->description();
    }
    return queue;
}

void Application::startWebService() {
    if (!m_server) {
        m_server = new HttpServer(
            std::make_unique<PrintApi>(
                m_settings, m_catalog, m_queue, m_downloader, &m_tracker,
                std::make_unique<PrintKeys>(QDir(m_settings.supportFolder())
                                                .filePath(QString::fromLatin1(PrintKeys::FileName)),
                                            m_clock),
                &ZplPreview::draw,
                [this](const QString& queue, QObject* context,
                       std::function<void(const PrinterCondition&)> done) {
                    checkPrinter(queue, context, std::move(done));
                }),
            this);
        connect(m_server, &HttpServer::listenFailed, this, [this](int socketError) {
            m_alerts.show(ListenFailure::message(socketError, m_server->port()));
        });
    }
    const qint64 port = m_settings.webServicePort();
    if (port < 0 || port > 65535) {
        m_alerts.show(
            ListenFailure::message(int(QAbstractSocket::SocketAddressNotAvailableError), port));
        return;
    }
    m_server->setPort(quint16(port));
    m_server->listen();
}

void Application::stopWebService() {
    if (m_server)
        m_server->close();
}

void Application::restartWebService() {
    stopWebService();
    startWebService();
}

void Application::onSettingChanged(const QString& key) {
    const auto is = [&key](QStringView name) { return TextRules::equalsNoCase(key, name); };
    if (is(u"WebService") || is(u"WebService_Port")) {
        if (m_settings.webService())
            restartWebService();
        else
            stopWebService();
    } else if (key.startsWith(QLatin1String("Broker_"), Qt::CaseInsensitive) &&
               !is(u"Broker_Roles")) {
        restartCentralPrinting();
    } else if (is(u"DisplayStyle")) {
        Q_EMIT statusItemWanted(m_settings.displayStyle() > 0);
    } else if (is(u"watchFolder") || is(u"watchLocation")) {
        if (m_settings.watchFolder())
            m_watcher.restart();
        else
            m_watcher.stop();
    }
}

void Application::onFolderVanished(const QString& location) {
    m_alerts.show(QStringLiteral("Folder Watching Disabled\n\nWatched folder: \"") + location +
                  QStringLiteral("\" no longer exists."));
    m_settings.setValue(QStringLiteral("watchFolder"), false);
    m_settings.setValue(QStringLiteral("watchLocation"), QString());
    m_settings.save();
}
