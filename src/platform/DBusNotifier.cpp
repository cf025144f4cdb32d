// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DBusNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

QDBusMessage DBusNotifier::notifyCall(const QString& title, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(DesktopEntry)}};
    // Arguments in the order Notify takes them: app name, replaces-id 0 (a new notification),
    // icon, summary, body, no actions, hints, and timeout -1 (the server's default).
    call << QStringLiteral("Skelvane") << uint(0) << QString::fromLatin1(IconName) << title << body
         << QStringList() << hints << int(-1);
    return call;
}

void DBusNotifier::post(const QString& title, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is nothing to post to, so the notification is dropped silently.
    if (!bus.isConnected())
        return;
    // Auto-start lets the bus launch a notification service that is installed but not running.
    QDBusMessage call = notifyCall(title, body);
    // Fire and forget: the reply (or the bus's error when no service runs) is dropped.
    call.setAutoStartService(true);
    bus.send(call);
}
