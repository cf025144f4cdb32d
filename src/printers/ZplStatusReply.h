// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterCondition.h"

#include <QByteArray>

// Reading what a ZPL printer answers on its raw port to a host status request (~HS: three
// STX…ETX CR LF strings) followed by an error and warning request (~HQES: one STX…ETX block with
// "ERRORS:" and "WARNINGS:" lines of hex flags). The bytes come from the network: anything that
// is not what the programming guide describes is passed over, and only what was read whole counts.
namespace ZplStatusReply {

// What is sent: both requests in one go, answered in this order on the same connection.
inline constexpr char Request[] = "~HS~HQES";
// More than both replies ever take: a longer answer is not a status reply.
inline constexpr qsizetype MaxBytes = 4096;

// Whether `reply` holds both answers whole, so that the connection can close at once.
bool isComplete(const QByteArray& reply);
// The printer's condition as far as `reply` says it with certainty: a problem any whole part
// shows, Ready only when the host status says paper, pause, head and ribbon are fine, and
// Unknown for anything else (nothing, garbage, a reply cut short).
PrinterCondition parse(const QByteArray& reply);

} // namespace ZplStatusReply
