// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Notifier.h"

// Posts through org.freedesktop.Notifications on the session bus, without waiting for the reply.
class DBusNotifier final : public Notifier {
public:
    void post(const QString& title, const QString& body) override;
};
