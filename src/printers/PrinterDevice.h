// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Where a queue's printer is, from CUPS's device URI.
namespace PrinterDevice {

// The raw port of a socket:// device.
struct Socket {
    QString host;
    quint16 port = 9100;
    bool operator==(const Socket&) const = default;
};

inline constexpr quint16 DefaultPort = 9100;

// The device URI "lpstat -v" lists for `queue` ("device for QUEUE: URI"); empty when it is not
// listed.
QString uriOf(const QString& lpstatOutput, const QString& queue);
// The host and port of a socket://HOST[:PORT] device (the port 9100 when none is given); nothing
// for any other device, or one whose host or port cannot be read.
std::optional<Socket> socketOf(const QString& uri);

} // namespace PrinterDevice
