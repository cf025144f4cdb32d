// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Alerts.h"

#include <cstdio>

namespace Alerts {
namespace {
Sink* g_sink = nullptr;
}

void setSink(Sink* sink) {
    g_sink = sink;
}

Sink* sink() {
    return g_sink;
}

void show(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "skelvane: %s\n", bytes.constData());
    std::fflush(stderr);
    if (g_sink)
        g_sink->showAlert(text);
}

} // namespace Alerts
