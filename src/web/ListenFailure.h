// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the user reads when the web service cannot listen: the port and what to do about it, in
// plain words rather than a socket error's number.
namespace ListenFailure {

// The lowest port the settings window offers: those below are the system's.
constexpr int LowestUserPort = 1024;

// `socketError` a QAbstractSocket::SocketError; `port` as the settings hold it, which may lie
// outside what a socket can have.
QString message(int socketError, qint64 port);

} // namespace ListenFailure
