// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/PrintJob.h"

#include "intake/Dispatch.h"
#include "platform/Alerts.h"
#include "printers/PrinterTable.h"
#include "printing/BatchState.h"
#include "printing/Downloads.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace Printing {
namespace {

QList<PrintJob*>& queue() {
    static QList<PrintJob*> jobs;
    return jobs;
}

// One client for every job: each request has its own reply, so jobs stay apart.
QNetworkAccessManager& http() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

bool startsWithNoCase(const QString& text, QLatin1StringView prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

QString readShellPath(const QString& text) {
    QString path = text;
    if (path.size() >= 2 && path.startsWith(QLatin1Char('\'')) && path.endsWith(QLatin1Char('\'')))
        path = path.mid(1, path.size() - 2);
    QString result;
    result.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path.at(i) == QLatin1Char('\\') && i + 1 < path.size())
            ++i;
        result.append(path.at(i));
    }
    return result;
}

QString repairAddress(const QString& url) {
    QString address = QString::fromUtf8(QByteArray::fromPercentEncoding(url.toUtf8()));
    if (startsWithNoCase(address, QLatin1StringView("https//")))
        address = QStringLiteral("https://") + address.mid(7);
    if (startsWithNoCase(address, QLatin1StringView("http//")))
        address = QStringLiteral("http://") + address.mid(6);
    return address;
}

PrintJob::PrintJob(const JobParameters& parameters, QObject* parent) : QObject(parent) {
    const auto url = parameters.constFind(QStringLiteral("url"));
    if (url != parameters.cend()) {
        URL = *url;
        notify = QStringLiteral("A File");
    }
    const auto file = parameters.constFind(QStringLiteral("file"));
    if (file != parameters.cend())
        File = FileItem(readShellPath(*file));
    const auto title = parameters.constFind(QStringLiteral("notify"));
    if (title != parameters.cend())
        notify = *title;
    const auto from = parameters.constFind(QStringLiteral("sender"));
    if (from != parameters.cend())
        sender = *from;
    const auto printerName = parameters.constFind(QStringLiteral("printer"));
    if (printerName != parameters.cend()) {
        if (!Printers::AvailablePrinters().contains(*printerName)) {
            Alerts::show(QStringLiteral("Printer Not Connected\r\rPlease connect the printer or "
                                        "choose a different one and try again."));
            finish();
            return;
        }
        printer = *printerName;
    }
    if (url != parameters.cend())
        TryGet();
    else
        PrintNow();
}

PrintJob::~PrintJob() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_file) {
        m_file->remove();
        delete m_file;
    }
}

void PrintJob::TryGet() {
    URL = repairAddress(URL);
    QString extension = FileHandling::URLExtension(URL);
    if (extension.isEmpty())
        extension = QStringLiteral("zpl");

    // Only web addresses are fetched: a link must not make the program read local files or
    // speak other protocols on the user's behalf.
    const QUrl address(URL, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        GetError(QStringLiteral("Only http and https addresses can be fetched: %1").arg(URL));
        return;
    }

    const FileItem target = FileHandling::createDownloadFile(extension);
    if (target.isNull()) {
        GetError(
            QStringLiteral("Could not create a file in %1").arg(FileHandling::downloadFolder()));
        return;
    }
    m_file = new QFile(target.nativePath());
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        GetError(QStringLiteral("Could not write %1: %2")
                     .arg(target.nativePath(), m_file->errorString()));
        return;
    }

    waitingForURL = true;
    QNetworkRequest request(address);
    request.setTransferTimeout(DownloadTimeoutMs);
    m_reply = http().get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &PrintJob::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->deleteLater();
        if (m_done)
            return;
        if (reply->isOpen())
            onReadyReadFrom(reply);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 400) {
            // An error page is not a label: the download failed.
            GetError(
                QStringLiteral("The server answered %1 %2")
                    .arg(status)
                    .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
            return;
        }
        if (reply->error() == QNetworkReply::OperationCanceledError) {
            // Only the transfer time-out cancels a reply that is still ours.
            GetError(QStringLiteral("The server did not answer within %1 seconds")
                         .arg(DownloadTimeoutMs / 1000));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            GetError(reply->errorString());
            return;
        }
        GetComplete();
    });
}

void PrintJob::onReadyRead() {
    if (m_reply)
        onReadyReadFrom(m_reply);
}

void PrintJob::onReadyReadFrom(QNetworkReply* reply) {
    if (m_done || !m_file)
        return;
    const QByteArray chunk = reply->readAll();
    m_received += chunk.size();
    if (m_received > MaxDownloadBytes) {
        GetError(
            QStringLiteral("The file is larger than %1 MiB").arg(MaxDownloadBytes / (1024 * 1024)));
        return;
    }
    if (m_file->write(chunk) != chunk.size())
        GetError(QStringLiteral("Could not write %1: %2")
                     .arg(m_file->fileName(), m_file->errorString()));
}

void PrintJob::GetComplete() {
    const QString path = m_file->fileName();
    const bool written = m_file->flush();
    m_file->close();
    if (!written) {
        GetError(QStringLiteral("Could not write %1: %2").arg(path, m_file->errorString()));
        return;
    }
    delete m_file;
    m_file = nullptr;
    File = FileItem(path);
    PrintNow();
}

void PrintJob::GetError(const QString& message) {
    if (m_done)
        return;
    waitingForURL = false;
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_file) {
        m_file->remove();
        delete m_file;
        m_file = nullptr;
    }
    Alerts::show(QStringLiteral("Error getting url: ") + message);
    finish();
}

void PrintJob::PrintNow() {
    if (File.isNull()) {
        Alerts::show(QStringLiteral("Failed to read file"));
        finish();
        return;
    }
    if (!File.exists()) {
        Alerts::show(QStringLiteral("File does not exist at path ") + File.nativePath());
        finish();
        return;
    }
    if (File.isFolder()) {
        Alerts::show(File.nativePath() + QStringLiteral(" is a folder."));
        finish();
        return;
    }
    state().notifyTitle = notify;
    state().sender = sender;
    // A printer that went away while the file was downloading: the settings choose instead.
    const PrinterRef chosen =
        printer.isEmpty() ? PrinterRef() : Printers::AvailablePrinters().value(printer);
    FileHandling::handleFiles(File, PrintFrom::RemoteJob, chosen);
    finish();
}

void PrintJob::finish() {
    if (m_done)
        return;
    m_done = true;
    Q_EMIT finished();
}

void AddJob(const JobParameters& parameters) {
    if (queue().size() >= MaxDownloadingJobs) {
        Alerts::show(QStringLiteral(
                         "Error getting url: %1 downloads are already running; try again when they "
                         "have finished.")
                         .arg(MaxDownloadingJobs));
        return;
    }
    auto* job = new PrintJob(parameters);
    if (job->isDone()) {
        delete job;
        return;
    }
    queue().append(job);
    QObject::connect(job, &PrintJob::finished, job, [job] {
        queue().removeAll(job);
        job->deleteLater();
    });
}

const QList<PrintJob*>& PrintQueue() {
    return queue();
}

} // namespace Printing
