// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterStatusProbe.h"

#include "platform/ShellRunner.h"
#include "printers/CupsJobs.h"
#include "printers/CupsPrinterState.h"
#include "printers/PpdFiles.h"
#include "printers/ZplStatusExchange.h"
#include "printers/ZplStatusReply.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

PrinterStatusProbe::PrinterStatusProbe(ShellRunner& shell, QString scratchFolder, QObject* parent)
    : QObject(parent), m_shell(shell), m_scratchFolder(std::move(scratchFolder)) {}

bool PrinterStatusProbe::mayConnect(const QString& queue) const {
    const auto it = m_routes.constFind(queue);
    return it == m_routes.cend() || it->has_value();
}

void PrinterStatusProbe::ask(const PrinterRef& printer, Done done) {
    const QString queue = printer->queueName();
    const auto known = m_routes.constFind(queue);
    if (known != m_routes.cend()) {
        askBy(printer, *known, std::move(done));
        return;
    }
    m_shell.startQuietly({QStringLiteral("lpstat"), QStringLiteral("-v"), queue}, this,
                         [this, printer, done = std::move(done)](const ShellResult& result) {
                             if (!result.succeeded) {
                                 done({});
                                 return;
                             }
                             const QString name = printer->queueName();
                             const auto socket =
                                 PrinterDevice::socketOf(PrinterDevice::uriOf(result.output, name));
                             // Only a printer known to speak ZPL is sent ZPL: another would print
                             // the request.
                             const Route route =
                                 socket && drivesZpl(*printer) ? socket : std::nullopt;
                             m_routes.insert(name, route);
                             askBy(printer, route, done);
                         });
}

void PrinterStatusProbe::askBy(const PrinterRef& printer, const Route& route, Done done) {
    if (route)
        askPrinter(*route, std::move(done));
    else
        askCups(printer->queueName(), std::move(done));
}

void PrinterStatusProbe::askPrinter(const PrinterDevice::Socket& socket, Done done) {
    auto* exchange = new ZplStatusExchange(socket.host, socket.port, m_timeoutMs, this);
    connect(exchange, &ZplStatusExchange::finished, this,
            [exchange, done = std::move(done)](const QByteArray& reply) {
                exchange->deleteLater();
                done(ZplStatusReply::parse(reply));
            });
    // A host name is looked up and a refusal can be told at once: both reach `done` from the
    // event loop.
    QTimer::singleShot(0, exchange, &ZplStatusExchange::start);
}

void PrinterStatusProbe::askCups(const QString& queue, Done done) {
    const QString request = requestFile();
    if (request.isEmpty()) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done({}); });
        return;
    }
    m_shell.startQuietly({QStringLiteral("ipptool"), QStringLiteral("-c"), QStringLiteral("-T"),
                          QStringLiteral("5"), CupsJobs::queueUri(queue), request},
                         this, [done = std::move(done)](const ShellResult& result) {
                             done(result.succeeded ? CupsPrinterState::parse(result.output)
                                                   : PrinterCondition());
                         });
}

bool PrinterStatusProbe::drivesZpl(const PrinterInfo& printer) {
    if (!printer.hasLabelDriver())
        return false;
    // The PPD the catalog found for the queue, else the one CUPS keeps for it.
    const QString path = printer.ppdPath().value_or(
        QDir(Ppd::cupsFolder()).filePath(printer.queueName() + QStringLiteral(".ppd")));
    return Ppd::fileDrivesZpl(path);
}

QString PrinterStatusProbe::requestFile() {
    const QString path = QDir(m_scratchFolder).filePath(QStringLiteral("printer-state.test"));
    // Written once a run, so that a file put in its place meanwhile is not what ipptool reads.
    if (m_requestWritten && QFileInfo(path).isFile())
        return path;
    QSaveFile file(path);
    const QByteArray content(CupsPrinterState::Request);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return {};
    m_requestWritten = true;
    return path;
}
