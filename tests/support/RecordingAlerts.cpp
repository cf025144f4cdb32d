// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RecordingAlerts.h"

namespace {
RecordingAlerts& instance() {
    static RecordingAlerts alerts;
    return alerts;
}
} // namespace

void RecordingAlerts::install() {
    Alerts::setSink(&instance());
}

QStringList RecordingAlerts::take() {
    QStringList texts;
    texts.swap(instance().m_texts);
    return texts;
}
