// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Notifier.h"

#include "platform/DBusNotifier.h"

namespace Notifications {
namespace {
Notifier* g_notifier = nullptr;
}

void setNotifier(Notifier* notifier) {
    g_notifier = notifier;
}

// An injected notifier wins; otherwise one DBusNotifier, built on first use, posts to the session
// bus. Passing nullptr to setNotifier restores that.
void post(const QString& title, const QString& body) {
    if (g_notifier) {
        g_notifier->post(title, body);
        return;
    }
    static DBusNotifier bus;
    bus.post(title, body);
}

} // namespace Notifications
