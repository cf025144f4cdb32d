// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// CUPS's words about a job in words a user reads in a notification. CUPS passes on what its
// filters and backends say ("Filter failed", "/usr/lib/cups/filter/rastertolabel failed", a
// backend's paragraph); the tray's Recent Jobs keeps them whole.
namespace PlainCupsMessage {

// At most this many characters come out.
inline constexpr qsizetype MaxLength = 100;

// Empty for an empty message.
QString of(const QString& message);

// Whether the message is one the socket, ipp and lpd backends give while the printer cannot be
// reached.
bool saysUnreachable(const QString& message);

} // namespace PlainCupsMessage
