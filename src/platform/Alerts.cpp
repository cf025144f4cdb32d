// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Alerts.h"

#include <cstdio>

void Alerts::show(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "skelvane: %s\n", bytes.constData());
    std::fflush(stderr);
    present(text);
}

void Alerts::present(const QString&) {}
