// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrinterState.h"

#include <QByteArray>

// The replies a ZPL printer sends on its raw port to the two status requests, laid out as the ZPL
// programming guide documents them.
namespace VirtualPrinter {

// What still waits in the printer to be printed.
struct Buffer {
    qint64 formats = 0; // label formats (^XA ... ^XZ) received and not printed
    qint64 labels = 0;  // the labels they make (a format's ^PQ quantity, 1 without one)
};

// The label formats in a job and the labels they make.
Buffer countBuffer(const QByteArray& job);

// The reply to ~HS: three strings, each <STX> ... <ETX><CR><LF>.
QByteArray hostStatusReply(State state, const Buffer& waiting);

// The reply to ~HQES: <STX><CR><LF>, the "PRINTER STATUS", "ERRORS:" and "WARNINGS:" lines each
// ended by <CR><LF>, then <ETX>.
QByteArray errorStatusReply(State state);

} // namespace VirtualPrinter
