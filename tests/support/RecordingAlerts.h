// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Alerts.h"

#include <QStringList>

// Records every alert instead of showing it.
class RecordingAlerts final : public Alerts::Sink {
public:
    void showAlert(const QString& text) override { m_texts.append(text); }

    static void install();
    // The alerts since the last take(), which clears them.
    static QStringList take();

private:
    QStringList m_texts;
};
