// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Alerts.h"

#include <cstdio>

// From the innermost capture outward, so every capture alive records the text.
void Alerts::show(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "skelvane: %s\n", bytes.constData());
    std::fflush(stderr);
    for (Capture* capture = m_capture; capture; capture = capture->m_outer)
        capture->m_texts.append(text);
    present(text);
}

void Alerts::present(const QString&) {}

// Pushes itself as the innermost capture; the destructor pops back to m_outer, so captures must
// end in reverse order of creation.
Alerts::Capture::Capture(Alerts& alerts) : m_alerts(alerts), m_outer(alerts.m_capture) {
    alerts.m_capture = this;
}

Alerts::Capture::~Capture() {
    m_alerts.m_capture = m_outer;
}
