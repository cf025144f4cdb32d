// SPDX-License-Identifier: GPL-3.0-or-later
// The "Connections" page: the link scheme's switch, and the hidden web-service group's token.
#include "SettingsWindowFixture.h"

#include "ui/ConnectionsPane.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

using ConnectionsPaneTest = SettingsWindowFixture;

TEST_F(ConnectionsPaneTest, urlSchemeSwitchIsStoredAndLinksFollowIt) {
    open("URLScheme:True\r");
    EXPECT_TRUE(fileUnchangedSinceOpening());
    auto* scheme = child<QCheckBox>(QStringLiteral("URLSchemeChk"));
    EXPECT_TRUE(scheme->isChecked());
    scheme->click();
    EXPECT_EQ(stored(QStringLiteral("URLScheme")), QStringLiteral("False"));
    app().app().openLink(QStringLiteral("skvln://?url=http://127.0.0.1:9/label.zpl"));
    const QStringList alerts = app().alerts().take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().startsWith(QStringLiteral("URL Scheme Not Enabled")));
}

TEST_F(ConnectionsPaneTest, onlyTheUrlSchemeRowIsShown) {
    open("WebService:True\rWebService_Token:abc-123\r");
    window().chooseTab(2);
    window().show();
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("URLSchemeChk"))->isVisible());
    EXPECT_FALSE(child<QCheckBox>(QStringLiteral("WebServChk"))->isVisible());
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("AuthFld"))->text(), QStringLiteral("abc-123"));
    EXPECT_TRUE(fileUnchangedSinceOpening());
}

TEST_F(ConnectionsPaneTest, newTokensAreStoredAndCopied) {
    open("WebService_Token:old\r");
    ConnectionsPane& pane = window().connectionsPane();
    const QRegularExpression shape(QStringLiteral("^[a-zA-Z0-9-]{22}$"));
    pane.generateToken();
    const QString first = stored(QStringLiteral("WebService_Token"));
    pane.generateToken();
    const QString second = stored(QStringLiteral("WebService_Token"));
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(shape.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
    EXPECT_EQ(app().settings().webServiceToken(), second);

    pane.copyToken();
    EXPECT_EQ(QApplication::clipboard()->text(), second);
    EXPECT_EQ(app().alerts().take(), QStringList{QStringLiteral("Token Copied")});
}

} // namespace
