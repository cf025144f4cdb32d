// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterCondition.h"
#include "printers/PrinterDevice.h"
#include "printers/PrinterInfo.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ShellRunner;

// Asks one printer how it stands, without waiting on the event thread. A queue whose device is
// socket://HOST[:PORT] and whose PPD drives a ZPL printer is asked on the printer's raw port
// (~HS and ~HQES, one short connection); any other queue by CUPS's printer-state-reasons, read
// with ipptool. A printer or CUPS that does not answer gives Unknown, never an alert.
class PrinterStatusProbe final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterStatusProbe)
public:
    using Done = std::function<void(const PrinterCondition&)>;

    // How long a printer has to answer on its raw port.
    static constexpr int TimeoutMs = 2000;

    // `scratchFolder`: a private folder where the request for ipptool is written.
    PrinterStatusProbe(ShellRunner& shell, QString scratchFolder, QObject* parent = nullptr);

    // `done` is called from the event loop once the answer is in, never before ask() returns.
    void ask(const PrinterRef& printer, Done done);
    // Whether asking about `queue` may open a connection to the printer itself: so until its
    // device is known.
    bool mayConnect(const QString& queue) const;
    // The queues' devices and drivers are read again at the next ask: they may have changed.
    void forget() { m_routes.clear(); }
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

private:
    // The raw port to ask, or nothing when CUPS is asked.
    using Route = std::optional<PrinterDevice::Socket>;

    void askBy(const PrinterRef& printer, const Route& route, Done done);
    void askPrinter(const PrinterDevice::Socket& socket, Done done);
    void askCups(const QString& queue, Done done);
    static bool drivesZpl(const PrinterInfo& printer);
    QString requestFile();

    ShellRunner& m_shell;
    QString m_scratchFolder;
    QHash<QString, Route> m_routes;
    int m_timeoutMs = TimeoutMs;
    bool m_requestWritten = false;
};
