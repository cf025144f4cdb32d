// SPDX-License-Identifier: GPL-3.0-or-later
// Alerts in message boxes: opened without a loop of their own, titled in full, and bounded.
#include "support/EventLoop.h"
#include "ui/MessageBoxAlerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxAlerts, boxesOpenWithoutWaitingAndKeepTheirTitleWhole) {
    MessageBoxAlerts alerts(true);
    // An event handled while show() runs would mean a loop inside it, which lets other work run
    // in the middle of whatever raised the alert. The timer ends such a loop by closing its box.
    bool inside = false;
    bool loopInside = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!inside)
            return;
        loopInside = true;
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(0);
    const QString busy = QStringLiteral(
        "Port 6632 is in use by another program. Choose another port in Connections.");
    inside = true;
    alerts.show(QStringLiteral("Token Copied"));
    alerts.show(busy);
    alerts.show(QStringLiteral("Token Copied")); // already up: raised, not shown twice
    inside = false;
    closer.stop();
    EXPECT_FALSE(loopInside);

    const QList<QMessageBox*> boxes = alerts.openBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("Token Copied"));
    EXPECT_EQ(boxes[1]->text(), busy);
    for (QMessageBox* box : boxes) {
        EXPECT_TRUE(spinUntil([box] { return box->isVisible(); }));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Skelvane"));
        // Room for the title beside the buttons of a title bar, however short the text.
        EXPECT_GE(box->width(), 320);
    }

    // Not one on top of the other, as boxes centred on the screen would be.
    EXPECT_GT((boxes[1]->geometry().center() - boxes[0]->geometry().center()).manhattanLength(),
              10);

    const QPointer<QMessageBox> first = boxes[0];
    first->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(spinUntil([&first] { return first.isNull(); }));
    EXPECT_EQ(alerts.openBoxes(), QList<QMessageBox*>{boxes[1]});
}

// A client that makes the program fail again and again cannot pile up windows without end.
TEST(MessageBoxAlerts, atMostAFewBoxesAreUpAtOnce) {
    MessageBoxAlerts alerts(true);
    for (int i = 0; i < 3 * MessageBoxAlerts::MaxOpen; ++i)
        alerts.show(QStringLiteral("Print failed: label %1").arg(i));
    EXPECT_EQ(alerts.openBoxes().size(), MessageBoxAlerts::MaxOpen);
}

} // namespace
