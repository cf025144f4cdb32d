// SPDX-License-Identifier: GPL-3.0-or-later
// The tray item's menu and its template icon.
#include "ui/StatusItem.h"
#include "ui/TemplateImage.h"

#include <QAction>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(StatusItem, menuReadsVersionPreferencesAndQuit) {
    StatusItem item(QStringLiteral("2025.10.16"));
    EXPECT_EQ(item.toolTip(), QStringLiteral("Waiting For Files"));
    const QList<QAction*> entries = item.menu()->actions();
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Skelvane v2025.10.16"));
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->text(), QStringLiteral("Preferences"));
    EXPECT_EQ(entries[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_TRUE(entries[3]->isSeparator());
    EXPECT_EQ(entries[4]->text(), QStringLiteral("Quit"));

    QSignalSpy settings(&item, &StatusItem::settingsRequested);
    QSignalSpy quit(&item, &StatusItem::quitRequested);
    entries[0]->trigger();
    entries[2]->trigger();
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(quit.count(), 0);
    entries[4]->trigger();
    EXPECT_EQ(quit.count(), 1);
}

TEST(StatusItem, versionTextKeepsEveryNumber) {
    StatusItem item(QStringLiteral("3.1.0"));
    EXPECT_EQ(item.menu()->actions().first()->text(), QStringLiteral("Skelvane v3.1.0"));
}

TEST(TemplateImage, recolouringMapsZeroChannelsToTheColour) {
    struct Case {
        QRgb in;
        QColor colour;
        QRgb out;
    };
    for (const Case& c : {Case{qRgba(0, 0, 0, 255), Qt::white, qRgba(255, 255, 255, 255)},
                          Case{qRgba(0, 0, 0, 90), QColor(80, 80, 82), qRgba(80, 80, 82, 90)},
                          Case{qRgba(10, 0, 0, 255), QColor(1, 2, 3), qRgba(0, 2, 3, 255)},
                          Case{qRgba(255, 255, 255, 0), Qt::white, qRgba(0, 0, 0, 0)}}) {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, c.in);
        EXPECT_EQ(TemplateImage::recoloured(image, c.colour).pixel(0, 0), c.out);
    }
}

TEST(TemplateImage, trayIconIsWhiteOnDarkPanelsAndBlackOnLightOnes) {
    for (const bool dark : {true, false}) {
        const QImage image =
            StatusItem::templateIcon(dark).pixmap(32, 32).toImage().convertToFormat(
                QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) != 255)
                    continue;
                ++opaque;
                EXPECT_EQ(qGray(pixel), dark ? 255 : 0);
            }
        }
        EXPECT_GT(opaque, 100);
    }
}

} // namespace
