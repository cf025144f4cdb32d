// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/RemoteJob.h"

#include "intake/DispatchQueue.h"
#include "intake/DownloadFolder.h"
#include "intake/Downloader.h"
#include "intake/LinkParser.h"
#include "intake/WebJobName.h"
#include "platform/Alerts.h"
#include "printers/PrinterCatalog.h"
#include "printing/LabelLanguage.h"

RemoteJob::RemoteJob(const JobParameters& parameters, PrinterCatalog& catalog, DispatchQueue& queue,
                     Downloader& downloader, Alerts& alerts, const Download::Rules& rules,
                     QObject* parent)
    : QObject(parent), m_parameters(parameters), m_catalog(catalog), m_queue(queue),
      m_downloader(downloader), m_alerts(alerts), m_rules(rules) {}

void RemoteJob::start() {
    // A link that launched the program waits until the printers are known.
    if (!m_catalog.isLoaded()) {
        m_catalog.whenLoaded(this, [this] { start(); });
        return;
    }
    const auto url = m_parameters.constFind(QStringLiteral("url"));
    if (url != m_parameters.cend())
        m_address = *url;
    const auto file = m_parameters.constFind(QStringLiteral("file"));
    if (file != m_parameters.cend())
        m_file = FileItem(LinkParser::readShellPath(*file));
    const auto title = m_parameters.constFind(QStringLiteral("notify"));
    if (title != m_parameters.cend())
        m_notify = *title;
    const auto from = m_parameters.constFind(QStringLiteral("sender"));
    if (from != m_parameters.cend())
        m_sender = *from;
    const auto printerName = m_parameters.constFind(QStringLiteral("printer"));
    if (printerName != m_parameters.cend()) {
        if (!m_catalog.contains(*printerName)) {
            m_alerts.show(QStringLiteral("Printer Not Connected\r\rPlease connect the printer or "
                                         "choose a different one and try again."));
            finish();
            return;
        }
        m_printer = *printerName;
    }
    if (url != m_parameters.cend())
        fetch();
    else
        printNow();
}

void RemoteJob::fetch() {
    m_address = LinkParser::repairAddress(m_address);
    // The download folder makes an extension that is missing or cannot stand in a name "zpl".
    m_download =
        m_downloader.create(m_address, DownloadFolder::addressExtension(m_address), m_rules, this);
    connect(m_download, &Download::finished, this, &RemoteJob::onDownloaded);
    m_download->start();
}

void RemoteJob::onDownloaded(const FileItem& file, const QString& error) {
    if (m_download)
        m_download->deleteLater();
    if (!error.isEmpty()) {
        m_alerts.show(QStringLiteral("Error getting url: ") + error);
        finish();
        return;
    }
    m_file = file;
    printNow();
}

void RemoteJob::printNow() {
    if (m_file.isNull()) {
        m_alerts.show(QStringLiteral("Failed to read file"));
        finish();
        return;
    }
    if (!m_file.exists()) {
        m_alerts.show(QStringLiteral("File does not exist at path ") + m_file.nativePath());
        finish();
        return;
    }
    if (m_file.isFolder()) {
        m_alerts.show(m_file.nativePath() + QStringLiteral(" is a folder."));
        finish();
        return;
    }
    Batch& batch = m_queue.batch();
    batch.setNotifyTitle(m_notify);
    batch.setSender(m_sender);
    // A printer that went away while the file was downloading: the settings choose instead.
    const PrinterRef chosen = m_printer.isEmpty() ? PrinterRef() : m_catalog.printer(m_printer);
    std::optional<PrintTarget> target;
    if (chosen)
        target = PrintTarget{chosen, batch.selection().size()};
    // A download goes by the name of its address, not by the name of our file.
    const QString name = m_address.isEmpty() ? QString() : WebJobName::ofAddress(m_address);
    m_queue.enqueue({m_file, PrintOrigin::RemoteJob, target, pdfNotice(), name});
    finish();
}

// The dispatch passes over a PDF while "IgnorePDFs" is on without a word, which suits a watched
// folder full of other files; a link names this one file, so its sender hears why nothing came.
std::function<void(const DispatchResult&)> RemoteJob::pdfNotice() const {
    const auto language = LabelLanguage::detectFile(m_file.nativePath());
    if (!language || !LabelLanguage::isPdf(*language))
        return {};
    const QString source = m_address.isEmpty() ? m_file.nativePath() : m_address;
    Alerts& alerts = m_alerts;
    return [&alerts, source](const DispatchResult& result) {
        if (result.handedOver == 0 && result.problems.isEmpty() && !result.cancelled)
            alerts.show(QStringLiteral("%1 was not printed: it is a PDF, and \"Ignore PDF Files\" "
                                       "is on in the settings.")
                            .arg(source));
    };
}

void RemoteJob::finish() {
    if (m_done)
        return;
    m_done = true;
    Q_EMIT finished();
}
