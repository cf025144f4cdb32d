// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Every message meant for the user passes through here: the app shows it in a modal box, tests
// record it, and it is always echoed to standard error.
namespace Alerts {

class Sink {
public:
    virtual ~Sink() = default;
    virtual void showAlert(const QString& text) = 0;
};

// The sink is not owned; nullptr leaves only the echo on standard error.
void setSink(Sink* sink);
Sink* sink();

void show(const QString& text);

} // namespace Alerts
