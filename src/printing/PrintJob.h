// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileItem.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QFile;

namespace Printing {

// The parameters of one job, with at most the keys "url", "file", "notify", "sender", "printer".
using JobParameters = QMap<QString, QString>;

// Print work that names its file: a local file printed at once, or an address fetched from the
// event loop and printed when the download has ended.
class PrintJob final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintJob)
public:
    // Starts the work at once: a local-file job has printed when this returns, an address job
    // has started its download.
    explicit PrintJob(const JobParameters& parameters, QObject* parent = nullptr);
    ~PrintJob() override;

    QString URL;
    QString FilePath;
    FileItem File;
    QString notify;
    QString sender;
    QString printer;
    bool waitingForURL = false;

    // Hands File to the dispatch (origin RemoteJob) after checking it.
    void PrintNow();

    // Whether the job has nothing more to do (printed, handed to the dispatch, or failed).
    bool isDone() const { return m_done; }

    // Downloads larger than this are refused: label files are small, the disk is not.
    static constexpr qint64 MaxDownloadBytes = 64 * 1024 * 1024;
    // Inactivity time-out of a download.
    static constexpr int DownloadTimeoutMs = 10000;

Q_SIGNALS:
    // Emitted once, when isDone() turns true.
    void finished();

private:
    void TryGet();
    void onReadyRead();
    void onReadyReadFrom(QNetworkReply* reply);
    void GetComplete();
    void GetError(const QString& message);
    void finish();

    QNetworkAccessManager* m_http = nullptr;
    QPointer<QNetworkReply> m_reply;
    QFile* m_file = nullptr;
    qint64 m_received = 0;
    bool m_done = false;
};

// Downloads running at once; a flood of links beyond this is refused, not queued without end.
inline constexpr qsizetype MaxDownloadingJobs = 64;

// Makes a job from the parameters and keeps it in PrintQueue while it downloads.
void AddJob(const JobParameters& parameters);

// The jobs still waiting for their download, in the order they were added.
const QList<PrintJob*>& PrintQueue();

// "'/tmp/a\ b.zpl'" gives "/tmp/a b.zpl": one pair of enclosing single quotes removed, then a
// backslash makes the next character literal.
QString readShellPath(const QString& text);

// The address as the job fetches it: percent-decoded once, a lost colon after http or https put
// back ("https//host/..." gives "https://host/...").
QString repairAddress(const QString& url);

} // namespace Printing
