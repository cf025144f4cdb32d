// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"
#include "support/Rig.h"
#include "support/TestFolders.h"
#include "ui/SettingsWindow.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(SettingsWindowDrop, eachDroppedFileIsPrintedInTheDragsOrder) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::LabelQueue desk(QStringLiteral("DropDesk"),
                         QStringLiteral("Drop Desk %1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(desk.ok());
    folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"),
                      "askPrinter:False\rSelectedPrinter:" + desk.description().toUtf8() +
                          "\rshowNotifications:False\r");
    const QByteArray first = "^XA^FDdropped one^FS^XZ";
    const QByteArray second = "^XA^FDdropped two^FS^XZ";
    const QString firstFile = folders.writeFile(QStringLiteral("drop/b.zpl"), first);
    const QString secondFile = folders.writeFile(QStringLiteral("drop/a.zpl"), second);
    App app(folders.supportFolder());
    app.Event_Open();

    SettingsWindow window;
    QMimeData data;
    data.setText(QStringLiteral("just text"));
    data.setUrls({QUrl::fromLocalFile(firstFile),
                  QUrl::fromLocalFile(folders.root() + QStringLiteral("/drop/gone.zpl")),
                  QUrl(QStringLiteral("https://example.com/label.zpl")),
                  QUrl::fromLocalFile(secondFile)});
    // A drop reaches the widget that accepted the drag's entry, as in a real drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);

    ASSERT_TRUE(desk.waitForJobs(2));
    EXPECT_EQ(desk.job(0), first);
    EXPECT_EQ(desk.job(1), second);
    EXPECT_FALSE(desk.waitForJobs(3, 1500));
}

} // namespace
