// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Prefs.h"
#include "platform/FileItem.h"
#include "printers/QuillmerePrinter.h"
#include "web/HttpMessage.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringView>

#include <deque>
#include <functional>
#include <optional>

namespace Web {
// Whether a client's token equals the configured one, letter case aside. The time taken does
// not depend on where the two differ. An empty configured token matches nothing.
bool tokenMatches(QStringView given, QStringView configured);
} // namespace Web

// The JSON print interface behind the web service: printers, their label sizes, and printing a
// file given by address or inline. Print requests run one after another, each from its download
// through its dispatch, since they share the batch's label size; other requests are answered at
// once. Settings are only read.
class PrintAPI final : public QObject, public Web::RequestHandler {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintAPI)
public:
    using PrefsSource = std::function<const Prefs&()>;

    explicit PrintAPI(PrefsSource prefs, QObject* parent = nullptr);
    ~PrintAPI() override;

    void handle(const Web::Request& request, Web::Respond respond) override;

    QByteArray ListPrinters() const;
    QByteArray SelectedPrinter() const;
    QByteArray PaperSizes(const QByteArray& body) const;

private:
    struct PrintWork {
        QJsonObject body;
        Web::Respond respond;
        QString printerName;
        PrinterRef printer;
    };

    void Print(const Web::Parameters& parameters, const QByteArray& body, Web::Respond respond);
    void startNext();
    void beginPrint();
    void dispatchFile(const FileItem& file);
    void endPrint(const QByteArray& reply);

    PrefsSource m_prefs;
    mutable std::optional<QList<PrinterRef>> m_listedPrinters; // what m_listReply was made from
    mutable QByteArray m_listReply;
    std::deque<PrintWork> m_waiting;
    bool m_printing = false; // m_waiting.front() is being worked on
};
