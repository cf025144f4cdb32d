// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Every message meant for the user passes through here. It is always echoed to standard error;
// the app shows it in a modal box and tests record it, each by overriding present().
class Alerts {
public:
    Alerts() = default;
    virtual ~Alerts() = default;
    Alerts(const Alerts&) = delete;
    Alerts& operator=(const Alerts&) = delete;

    void show(const QString& text);

protected:
    virtual void present(const QString& text);
};
