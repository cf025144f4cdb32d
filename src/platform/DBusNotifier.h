// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Notifier.h"

class QDBusMessage;

// Posts through org.freedesktop.Notifications on the session bus, without waiting for the reply.
class DBusNotifier final : public Notifier {
public:
    void post(const QString& title, const QString& body) override;

    // The Notify call for one notification. It carries the program's icon (the name the desktop
    // entry installs) and names the entry, so the desktop shows and groups it as Skelvane's.
    static QDBusMessage notifyCall(const QString& title, const QString& body);

    // The installed icon's name and the desktop entry's, as resources/desktop installs them.
    static constexpr char IconName[] = "skelvane";
    static constexpr char DesktopEntry[] = "skelvane";
};
