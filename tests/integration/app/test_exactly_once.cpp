// SPDX-License-Identifier: GPL-3.0-or-later
// A crash in the middle of a watched batch prints no label twice and loses none: the program is
// killed twice while it works through 200 files, and every label reaches the printer once.
#include "SkelvaneProcess.h"

#include "support/EventLoop.h"
#include "support/Rig.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

namespace {

// The number of label files in the watched batch.
constexpr int Files = 200;

// Each label's content differs by its number, so the received jobs can be counted per label.
QByteArray label(int n) {
    return "^XA^FO50,50^A0N,40,40^FDLabel " + QByteArray::number(n) + "^FS^XZ\n";
}

TEST(ExactlyOnce, twoKillsDuringAWatchedBatchPrintEveryLabelOnce) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    Rig::LabelQueue desk(QStringLiteral("Once"),
                         QStringLiteral("Once Desk %1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(desk.ok());
    const QString watched = QDir(folders.root()).filePath(QStringLiteral("watched"));
    QDir().mkpath(watched);
    for (int n = 0; n < Files; ++n) {
        QFile file(
            QDir(watched).filePath(QStringLiteral("label%1.zpl").arg(n, 3, 10, QLatin1Char('0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(label(n));
        // Each file is given a modification time a minute in the past.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                         QFileDevice::FileModificationTime);
    }
    // Settings lines end with carriage returns; the watch folder is checked every 1 unit of
    // watchCheckFrequency.
    folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"),
                      "askPrinter:False\rSelectedPrinter:" + desk.description().toUtf8() +
                          "\rshowNotifications:False\rDisplayStyle:0\rwatchFolder:True\r"
                          "watchLocation:" +
                          watched.toUtf8() + "\rwatchCheckFrequency:1\r");

    SkelvaneProcess app(folders);
    // Each round starts the program and kills it once the printer holds at least 40, then 120,
    // jobs. The next start therefore finds a batch that is partly done.
    for (const int killAt : {40, 120}) {
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(spinUntil([&] { return desk.jobCount() >= killAt; }, 120000))
            << app.errorOutput().constData();
        app.kill();
    }
    ASSERT_TRUE(app.start());
    // The batch is done when every file has been removed from the watched folder.
    ASSERT_TRUE(spinUntil([&] { return QDir(watched).isEmpty(); }, 120000))
        << app.errorOutput().constData();
    // Anything still on its way arrives now.
    ASSERT_TRUE(desk.waitUntilSettled());

    QHash<QByteArray, int> received;
    for (int i = 0; i < desk.jobCount(); ++i)
        ++received[desk.job(i)];
    QStringList wrong;
    for (int n = 0; n < Files; ++n) {
        // Every label must arrive exactly once: 0 means one was lost, 2 or more means one was
        // printed twice.
        if (received.value(label(n)) != 1)
            wrong.append(
                QStringLiteral("label %1 printed %2 times").arg(n).arg(received.value(label(n))));
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    // The total must also be 200, so the printer received no job beyond the 200 labels.
    EXPECT_EQ(desk.jobCount(), Files);
}

} // namespace
