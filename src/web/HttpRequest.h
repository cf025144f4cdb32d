// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/HttpParameters.h"

#include <QByteArray>
#include <QString>

// One request as the transport hands it on.
struct HttpRequest {
    QString type; // the method, as sent
    QString path; // the target before "?", without its first character
    HttpParameters parameters;
    QByteArray body;
};
