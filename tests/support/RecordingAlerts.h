// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Alerts.h"

#include <QStringList>

// Records every alert instead of showing it (they are still echoed to standard error).
class RecordingAlerts final : public Alerts {
public:
    // The alerts since the last take(), which clears them.
    QStringList take() { return std::exchange(m_texts, {}); }
    // How many alerts came since the last take().
    qsizetype count() const { return m_texts.size(); }

protected:
    void present(const QString& text) override { m_texts.append(text); }

private:
    QStringList m_texts;
};
