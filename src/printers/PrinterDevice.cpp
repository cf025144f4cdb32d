// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterDevice.h"

#include "platform/TextRules.h"
#include "printers/CupsOutput.h"

#include <QUrl>

namespace PrinterDevice {

QString uriOf(const QString& lpstatOutput, const QString& queue) {
    if (queue.isEmpty())
        return {};
    for (const QString& line : TextRules::lines(lpstatOutput)) {
        // The text before the queue's name may be in the user's language; a queue's name holds
        // neither a blank nor a colon, so what follows its first ": " is the URI.
        if (Cups::queueName(line) != queue)
            continue;
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        return colon < 0 ? QString() : line.mid(colon + 2).trimmed();
    }
    return {};
}

std::optional<Socket> socketOf(const QString& uri) {
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("socket") || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    const int port = url.port(DefaultPort);
    if (port < 1 || port > 65535)
        return std::nullopt;
    return Socket{url.host(), quint16(port)};
}

} // namespace PrinterDevice
