// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/DispatchResult.h"
#include "platform/FileItem.h"
#include "printers/PrinterInfo.h"
#include "web/HttpRequestHandler.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringView>

#include <deque>
#include <optional>

// The JSON print interface behind the web service: printers, their label sizes,
// and printing a file given by address or inline. Print requests run one after
// another, each from its download through its dispatch, since they share the
// batch's label size; other requests are answered at once. Settings are only
// read.
class Batch;
class Download;
class Downloader;
class DispatchQueue;
class PrinterCatalog;
class SettingsStore;

class PrintApi final : public QObject, public HttpRequestHandler {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintApi)
public:
    PrintApi(const SettingsStore& settings, PrinterCatalog& catalog, DispatchQueue& queue,
             Downloader& downloader, QObject* parent = nullptr);
    ~PrintApi() override;

    void handle(const HttpRequest& request, HttpRespond respond) override;

    QByteArray listPrinters() const;
    QByteArray selectedPrinter() const;
    QByteArray paperSizes(const QByteArray& body) const;

    // Whether a client's token equals the configured one, letter case aside. The
    // time taken does not depend on where the two differ. An empty configured
    // token matches nothing.
    static bool tokenMatches(QStringView given, QStringView configured);

    // The whole time a download of a print request may take to start answering.
    static constexpr int DownloadTimeoutMs = 5000;

private:
    struct PrintWork {
        QJsonObject body;
        HttpRespond respond;
        QString printerName;
        PrinterRef printer;
    };

    void print(const HttpParameters& parameters, const QByteArray& body, HttpRespond respond);
    void startNext();
    void beginPrint();
    void dispatchFile(const FileItem& file);
    void dispatchDone(const DispatchResult& result);
    void endPrint(const QByteArray& reply);

    const SettingsStore& m_settings;
    PrinterCatalog& m_catalog;
    DispatchQueue& m_queue;
    Downloader& m_downloader;
    mutable std::optional<QList<PrinterRef>> m_listedPrinters; // what m_listReply was made from
    mutable QByteArray m_listReply;
    std::deque<PrintWork> m_waiting;
    bool m_printing = false; // m_waiting.front() is being worked on
};
