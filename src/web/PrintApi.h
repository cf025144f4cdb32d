// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/DispatchResult.h"
#include "intake/RemoteJobQueue.h"
#include "platform/FileItem.h"
#include "printers/PaperSize.h"
#include "printers/PrinterCondition.h"
#include "printers/PrinterInfo.h"
#include "render/LabelPictures.h"
#include "web/HttpRequestHandler.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

// The JSON print interface behind the web service: printers, their label sizes, and printing a
// file given by address or inline. Print requests do not wait for each other: each starts its
// download at once, hands its file to the dispatch when it is complete, and is answered when its
// own dispatch is done; other requests are answered at once. A print request that repeats the
// "Key" of an earlier one prints nothing and gets the earlier reply. A preview takes the body of a
// print and answers with the pictures of what would go to the printer, printing nothing. A
// printer's status is answered once the printer has been asked. Settings are only read.
class Downloader;
class DispatchQueue;
class JobTracker;
class PrintKeys;
class PrinterCatalog;
class SettingsStore;

class PrintApi final : public QObject, public HttpRequestHandler {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintApi)
public:
    // Asks the printer of a queue how it stands, when it may be asked, and calls `done` once with
    // what it said, unless `context` is gone by then.
    using PrinterCheck = std::function<void(const QString& queue, QObject* context,
                                            std::function<void(const PrinterCondition&)> done)>;

    // `tracker`: answers JobStatus and names the jobs of a print; none: no jobs are named.
    // `keys`: remembers the replies of print requests with a "Key"; none: a key is checked for
    // its length and otherwise not heeded.
    // `drawer`: draws the labels of a preview; none: a preview is refused.
    // `check`: asks a printer for PrinterStatus; none: every printer's state is unknown.
    PrintApi(const SettingsStore& settings, PrinterCatalog& catalog, DispatchQueue& queue,
             Downloader& downloader, JobTracker* tracker = nullptr,
             std::unique_ptr<PrintKeys> keys = nullptr, LabelDrawer drawer = {},
             PrinterCheck check = {}, QObject* parent = nullptr);
    ~PrintApi() override;

    void handle(const HttpRequest& request, HttpRespond respond) override;

    QByteArray listPrinters() const;
    QByteArray selectedPrinter() const;
    QByteArray paperSizes(const QByteArray& body) const;
    QByteArray jobStatus(const HttpParameters& parameters) const;
    // {"Status":"Success","State":"paper-out","Reasons":[...],"LabelsRemaining":N}, N left out
    // when the printer does not say.
    static QByteArray printerStatusReply(const PrinterCondition& condition);
    // Drawn on the spot: a label takes a few milliseconds, and the label's size and ZplPreview
    // bound a program.
    QByteArray preview(const HttpParameters& parameters, const QByteArray& body) const;

    // Whether a client's token equals the configured one, letter case aside. The time taken does
    // not depend on where the two differ. An empty configured token matches nothing.
    static bool tokenMatches(QStringView given, QStringView configured);

    // The whole time the download of a print request may take.
    static constexpr int DownloadTimeoutMs = 5000;
    // Downloads running at once, as many as links may run; a request beyond them is refused.
    static constexpr qsizetype MaxDownloading = RemoteJobQueue::MaxDownloading;
    // The largest label a preview draws: a few hundred milliseconds of the event thread at
    // worst, and room for a 300-dpi label that is one hexadecimal graphic.
    static constexpr qsizetype MaxPreviewBytes = 1024 * 1024;

private:
    // One print request from its arrival to its answer.
    struct PrintWork {
        HttpRespond respond;
        std::optional<QString> notifyTitle;
        std::optional<QString> sender;
        QString printerName;
        PrinterRef printer; // kept: the table may be rebuilt while the file downloads
        PaperSizeRef size;  // the size the request named
        QString name;       // what the label goes by (WebJobName)
        // Refused for now with nothing printed: a repeat of its key may try again.
        std::shared_ptr<bool> mayRetry = std::make_shared<bool>(false);
    };
    using WorkRef = std::shared_ptr<PrintWork>;

    void print(const HttpParameters& parameters, const QByteArray& body, HttpRespond respond);
    void printerStatus(const HttpParameters& parameters, HttpRespond respond);
    // The size a request names in "PaperSize" into `size`; the error for a name that the printer
    // does not have, else empty.
    QByteArray namedSize(const QJsonObject& object, const QString& printerName,
                         PaperSizeRef& size) const;
    // False when the request has been answered because of its "Key"; otherwise `respond` also
    // records the reply under the key, unless `mayRetry` is set by then.
    bool claimKey(const QJsonObject& object, HttpRespond& respond,
                  const std::shared_ptr<bool>& mayRetry);
    void fetch(const WorkRef& work, const QString& url);
    void handOver(const WorkRef& work, const FileItem& file);
    void dispatchDone(const PrintWork& work, const DispatchResult& result);
    QByteArray printed(const QList<int>& jobs) const;
    // The error for a request without the right token; empty when the token is right.
    QByteArray tokenError(const HttpParameters& parameters) const;
    void takeOverTitles(const PrintWork& work);
    PaperSizeRef sizeFor(const QString& printerName) const;

    const SettingsStore& m_settings;
    PrinterCatalog& m_catalog;
    DispatchQueue& m_queue;
    Downloader& m_downloader;
    JobTracker* m_tracker;
    std::unique_ptr<PrintKeys> m_keys;
    LabelDrawer m_drawer;
    PrinterCheck m_check;
    mutable std::optional<QList<PrinterRef>> m_listedPrinters; // what m_listReply was made from
    mutable QByteArray m_listReply;
    qsizetype m_downloading = 0;
};
