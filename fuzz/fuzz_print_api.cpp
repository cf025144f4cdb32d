// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON print interface: a request as the web service hands it over (head read by
// Http::processHeaders, body after the blank line) goes to PrintApi::handle, which must answer it
// exactly once. The services are the program's own over CUPS without queues, so nothing is
// printed, and over a network that answers every address with a label at once, so nothing is
// fetched. Input: the request, "POST /Print?Auth-Token=fuzz-token HTTP/1.1\r\n...\r\n\r\n{...}".
#include "FuzzSupport.h"

#include "intake/AfterPrint.h"
#include "intake/DispatchQueue.h"
#include "intake/DownloadFolder.h"
#include "intake/Downloader.h"
#include "intake/FileGathering.h"
#include "intake/PrintJournal.h"
#include "platform/Alerts.h"
#include "platform/Notifier.h"
#include "platform/ShellRunner.h"
#include "platform/SystemClock.h"
#include "platform/WriteTracker.h"
#include "printers/PrinterCatalog.h"
#include "printers/PrinterChooser.h"
#include "printing/LabelPrinter.h"
#include "settings/SettingsStore.h"
#include "web/HttpMessage.h"
#include "web/PrintApi.h"
#include "web/PrintKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>

namespace {

const char Token[] = "fuzz-token";

// CUPS without queues: every command succeeds and prints nothing.
class NoPrinters final : public ShellRunner {
public:
    void start(const QStringList&, QObject* context, ShellCallback done) override {
        QTimer::singleShot(0, context, [done = std::move(done)] { done({true, QString()}); });
    }
};

class NoNotifications final : public Notifier {
public:
    void post(const QString&, const QString&) override {}
};

// The reply of a server that sends a small label for any address, at once.
class LabelReply final : public QNetworkReply {
public:
    LabelReply(const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // Signals only once the caller has connected to them, as with a real transfer.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT readyRead();
                setFinished(true);
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    }

    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return (m_label.size() - m_read) + QNetworkReply::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min<qint64>(maxSize, m_label.size() - m_read);
        std::memcpy(data, m_label.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }

private:
    const QByteArray m_label = "^XA^FO50,50^A0N,30,30^FDfuzz^FS^XZ";
    qint64 m_read = 0;
};

class LabelNetwork final : public QNetworkAccessManager {
protected:
    QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override {
        return new LabelReply(request, this);
    }
};

// The services PrintApi works with, wired as the composition root wires them.
struct Services {
    explicit Services(const QString& supportFolder)
        : settings(supportFolder, alerts), catalog(shell), gathering(settings),
          labelPrinter(settings, shell, alerts), afterPrint(settings, alerts, clock),
          chooser(catalog, settings, alerts),
          queue({settings, gathering, chooser, labelPrinter, afterPrint, journal, writes, notifier,
                 alerts, clock}),
          downloader(network, downloadFolder), api(settings, catalog, queue, downloader) {}

    Alerts alerts;
    NoPrinters shell;
    NoNotifications notifier;
    SystemClock clock;
    SettingsStore settings;
    PrinterCatalog catalog;
    FileGathering gathering;
    LabelPrinter labelPrinter;
    AfterPrint afterPrint;
    PrinterChooser chooser;
    PrintJournal journal{QString()}; // records nothing: nothing is printed
    WriteTracker writes;
    DispatchQueue queue;
    LabelNetwork network;
    DownloadFolder downloadFolder;
    Downloader downloader;
    PrintApi api;
};

Services* services = nullptr;

// A print of an address answers once its download is in; nothing takes longer than this.
constexpr int AnswerTimeoutMs = 5000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Downloads, inline data and the settings go to a folder of this run's own. libFuzzer ends
    // the process without removing it, so scripts/fuzz points TMPDIR at a folder that it removes.
    static QTemporaryDir work;
    qputenv("TMPDIR", QFile::encodeName(work.path()));
    // Qt gets arguments of its own: libFuzzer's are none of its business.
    static int argc = 1;
    static char name[] = "fuzz_print_api";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);

    const QString supportFolder = QDir(work.path()).filePath(QStringLiteral("support"));
    QDir().mkpath(supportFolder);
    services = new Services(supportFolder);
    services->settings.load();
    services->settings.setValue(QStringLiteral("WebService_Token"), QString::fromLatin1(Token));
    services->catalog.reload();
    while (!services->catalog.isLoaded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray sent = wholeInput(data, size);
    const qsizetype blank = sent.indexOf("\r\n\r\n");
    HttpRequestHead head =
        Http::processHeaders(QString::fromUtf8(blank < 0 ? sent : sent.first(blank)));
    const HttpRequest request{std::move(head.type), std::move(head.path),
                              std::move(head.parameters),
                              blank < 0 ? QByteArray() : sent.sliced(blank + 4)};

    QEventLoop loop;
    int answers = 0;
    services->api.handle(request, [&answers, &loop](const QByteArray&) {
        ++answers;
        loop.quit();
    });
    if (answers == 0) {
        // A timer of this scope: a single-shot one would stay pending after the input.
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(AnswerTimeoutMs);
        loop.exec();
    }
    FUZZ_CHECK(answers == 1);
    // The finished download and its reply go now, not in some later input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Each input starts as the first did: no batch, no files left from inline data or downloads.
    services->queue.batch().end();
    QDir downloads(services->downloadFolder.path());
    for (const QString& file : downloads.entryList(QDir::Files | QDir::Hidden | QDir::System))
        downloads.remove(file);
    return 0;
}
