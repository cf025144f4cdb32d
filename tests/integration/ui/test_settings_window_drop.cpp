// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped on the settings window, wired to the application as the running program wires
// them, print through the private CUPS server in the drag's order.
#include "platform/AutostartEntry.h"
#include "support/Rig.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"
#include "ui/DialogFolderChooser.h"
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
    const QString goneFile = folders.root() + QStringLiteral("/drop/gone.zpl");
    TestApp app(folders.supportFolder());
    ASSERT_TRUE(app.startUntilReady());

    DialogFolderChooser chooser;
    AutostartEntry autostart(QStringLiteral("/usr/bin/skelvane"), folders.root());
    SettingsWindow window({app.settings(), app.catalog(), app.batch().selection(), app.alerts(),
                           chooser, autostart, QStringLiteral(SKELVANE_VERSION)});
    QList<FileItem> dropped;
    QObject::connect(&window, &SettingsWindow::filesDropped,
                     [&dropped](const QList<FileItem>& files) { dropped += files; });
    QObject::connect(&window, &SettingsWindow::filesDropped, &app.app(), &Application::dropFiles);
    QMimeData data;
    data.setText(QStringLiteral("just text"));
    data.setUrls({QUrl::fromLocalFile(firstFile), QUrl::fromLocalFile(goneFile),
                  QUrl(QStringLiteral("https://example.com/label.zpl")),
                  QUrl::fromLocalFile(secondFile)});
    // A drop reaches the widget that accepted the drag's entry, as in a real drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);

    // The window hands over only the local files; the application skips the missing one.
    EXPECT_EQ(dropped,
              (QList<FileItem>{FileItem(firstFile), FileItem(goneFile), FileItem(secondFile)}));
    ASSERT_TRUE(desk.waitForJobs(2));
    EXPECT_EQ(desk.job(0), first);
    EXPECT_EQ(desk.job(1), second);
    ASSERT_TRUE(spinUntil([&] { return !app.queue().isBusy(); }, 60000));
    ASSERT_TRUE(desk.waitUntilSettled());
    EXPECT_EQ(desk.jobCount(), 2);
    EXPECT_TRUE(app.alerts().take().isEmpty());
}

} // namespace
