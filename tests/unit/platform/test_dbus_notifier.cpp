// SPDX-License-Identifier: GPL-3.0-or-later
// The freedesktop Notify call as the notifier makes it.
#include "platform/DBusNotifier.h"
#include "support/QtPrinters.h"
#include "support/TestFolders.h"

#include <QDBusMessage>
#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// Builds the freedesktop Notify call through DBusNotifier::notifyCall and checks its service,
// method and the arguments the spec orders as app name, icon, summary, body, hints and expiry (-1
// leaves the timeout to the server); the replaces id and actions go unchecked. It then reads the
// packaged desktop entry from the source tree, so the icon and desktop-entry names in the call
// must match the entry's Icon line and an icon file that really exists.
TEST(DBusNotifier, notifyCallCarriesTheProgramsIconAndDesktopEntry) {
    const QDBusMessage call = DBusNotifier::notifyCall(QStringLiteral("Document sent to printer"),
                                                       QStringLiteral("a.zpl was sent to Desk"));
    EXPECT_EQ(call.service(), QStringLiteral("org.freedesktop.Notifications"));
    EXPECT_EQ(call.member(), QStringLiteral("Notify"));
    const QList<QVariant> arguments = call.arguments();
    ASSERT_EQ(arguments.size(), 8);
    EXPECT_EQ(arguments[0].toString(), QStringLiteral("Skelvane"));
    EXPECT_EQ(arguments[2].toString(), QStringLiteral("skelvane"));
    EXPECT_EQ(arguments[3].toString(), QStringLiteral("Document sent to printer"));
    EXPECT_EQ(arguments[4].toString(), QStringLiteral("a.zpl was sent to Desk"));
    EXPECT_EQ(arguments[6].toMap().value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("skelvane"));
    EXPECT_EQ(arguments[7].toInt(), -1);
    // The names are those the package installs: the entry's own and the icon it names.
    const QByteArray entry =
        readAll(QStringLiteral(SKELVANE_SOURCE_DIR "/resources/desktop/skelvane.desktop"));
    EXPECT_TRUE(entry.contains("\nIcon=skelvane\n"));
    EXPECT_TRUE(
        QFile::exists(QStringLiteral(SKELVANE_SOURCE_DIR "/resources/desktop/skelvane.svg")));
}

} // namespace
