// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

// The status requests a ZPL printer answers on its raw port, found in the bytes as they arrive.
// Like every tilde command they act the moment they are complete, wherever they stand.
namespace VirtualPrinter {

enum class StatusRequest {
    HostStatus, // ~HS
    ErrorStatus // ~HQES
};

struct StatusScan {
    QList<StatusRequest> requests; // complete requests, in order
    qsizetype resume = 0;          // where to look once more bytes have arrived
};

// Finds the complete requests from `from` on. A request cut off at the end is left for the next
// look, which starts at `resume`.
StatusScan scanStatusRequests(const QByteArray& bytes, qsizetype from);

// Whether the bytes hold status requests and nothing else but white space: no job to print.
bool isStatusOnly(const QByteArray& bytes);

} // namespace VirtualPrinter
