// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Alerts.h"

// Shows each alert in a modal message box.
class MessageBoxAlerts final : public Alerts {
protected:
    void present(const QString& text) override;
};
