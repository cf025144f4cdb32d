// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Download.h"

#include "intake/DownloadFolder.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

Download::Download(QNetworkAccessManager& network, DownloadFolder& folder, const QString& address,
                   const QString& extension, const Rules& rules, QObject* parent)
    : QObject(parent), m_network(network), m_folder(folder), m_address(address),
      m_extension(extension), m_rules(rules) {}

Download::~Download() {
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

void Download::start() {
    // Only web addresses are fetched: a link must not make the program read local files or
    // speak other protocols on the user's behalf.
    const QUrl url(m_address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        fail(QStringLiteral("Only http and https addresses can be fetched: %1").arg(m_address));
        return;
    }
    m_item = m_folder.createFile(m_extension);
    if (m_item.isNull()) {
        fail(QStringLiteral("Could not create a file in %1").arg(m_folder.path()));
        return;
    }
    m_file = new QFile(m_item.nativePath());
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("Could not write %1: %2")
                 .arg(m_item.nativePath(), m_file->errorString()));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(m_rules.idleTimeoutMs);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &Download::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Download::onFinished);
    // The idle time-out alone lets a server that sends a byte now and then hold the download
    // for as long as it likes.
    if (m_rules.deadlineMs > 0) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, &Download::onDeadline);
        m_deadline->start(m_rules.deadlineMs);
    }
}

void Download::onReadyRead() {
    if (m_done || !m_file || !m_reply)
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    if (m_received > MaxBytes) {
        fail(QStringLiteral("The file is larger than %1 MiB").arg(MaxBytes / (1024 * 1024)));
        return;
    }
    if (m_file->write(chunk) != chunk.size())
        fail(QStringLiteral("Could not write %1: %2")
                 .arg(m_file->fileName(), m_file->errorString()));
}

void Download::onFinished() {
    // The last bytes; a failure there has already let the reply go.
    if (m_reply->isOpen())
        onReadyRead();
    if (m_done)
        return;
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        // An error page is not a label: the download failed.
        fail(QStringLiteral("The server answered %1 %2")
                 .arg(status)
                 .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        return;
    }
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Only the idle time-out cancels a reply that is still ours.
        fail(QStringLiteral("The server did not answer within %1 seconds")
                 .arg(m_rules.idleTimeoutMs / 1000));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }
    // Nothing is not a label: handed on, it would only make lpr fail with its own words.
    if (m_received == 0) {
        fail(QStringLiteral("The download was empty"));
        return;
    }
    const bool written = m_file->flush();
    m_file->close();
    if (!written) {
        fail(QStringLiteral("Could not write %1: %2")
                 .arg(m_file->fileName(), m_file->errorString()));
        return;
    }
    delete m_file;
    m_file = nullptr;
    complete(QString());
}

void Download::onDeadline() {
    const int seconds = m_rules.deadlineMs / 1000;
    if (m_received == 0)
        fail(QStringLiteral("The server did not answer within %1 seconds").arg(seconds));
    else
        fail(QStringLiteral("The download did not finish within %1 seconds").arg(seconds));
}

void Download::fail(const QString& message) {
    if (m_done)
        return;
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
    complete(message);
}

void Download::complete(const QString& error) {
    if (m_done)
        return;
    m_done = true;
    if (m_deadline)
        m_deadline->stop();
    Q_EMIT finished(error.isEmpty() ? m_item : FileItem(), error);
}
