// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/ListenFailure.h"

#include <QAbstractSocket>

namespace ListenFailure {

QString message(int socketError, qint64 port) {
    const QString number = QString::number(port);
    const QString range =
        QStringLiteral("Choose a port from %1 to 65535 in Connections.").arg(LowestUserPort);
    if (port < 0 || port > 65535)
        return QStringLiteral("Port %1 does not exist. ").arg(number) + range;
    switch (QAbstractSocket::SocketError(socketError)) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("Port %1 is in use by another program. Choose another port in "
                              "Connections.")
            .arg(number);
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Port %1 is kept for the system's own services and Skelvane may "
                              "not use it. ")
                   .arg(number) +
               range;
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("The web service could not start on port %1: the system has no "
                              "network resources left. Close some programs, then switch the web "
                              "service off and on again in Connections.")
            .arg(number);
    default:
        return QStringLiteral("The web service could not start on port %1. Choose another port "
                              "in Connections.")
            .arg(number);
    }
}

} // namespace ListenFailure
