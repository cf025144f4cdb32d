// SPDX-License-Identifier: GPL-3.0-or-later
// "Show Label": the window with the pictures of a recent job's kept copy.
#include "render/ZplPreview.h"
#include "ui/LabelWindow.h"
#include "ui/StatusItem.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

namespace {

TrackedJob keptJob(const QTemporaryDir& dir, const QByteArray& bytes, bool pdf = false) {
    TrackedJob job;
    job.key = 7;
    job.file = pdf ? QStringLiteral("label.pdf") : QStringLiteral("label.zpl");
    job.printer = QStringLiteral("Shipping Desk 4");
    job.copy = dir.filePath(job.file);
    job.pdf = pdf;
    job.state = TrackedJob::State::Printed;
    job.submittedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 41));
    QFile file(job.copy);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return job;
}

std::string decodedCode128(const QImage& picture) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    const ZXing::ImageView view(picture.constBits(), picture.width(), picture.height(),
                                ZXing::ImageFormat::Lum, int(picture.bytesPerLine()));
    const ZXing::Result code = ZXing::ReadBarcode(view, hints);
    if (!code.isValid())
        return {};
    return QString::fromStdWString(code.text()).toStdString();
}

// The tray entry's "Show Label" asks for the job, and its window shows each label of the copy
// at the size the copy sets, in dots.
TEST(LabelWindow, showLabelOfARecentJobShowsItsLabelsInDots) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TrackedJob job =
        keptJob(dir, "^XA^PW400^LL300^FO40,40^BY2^BCN,100,Y,N,N^FDSKV-SHOW-1^FS^XZ"
                     "^XA^PW400^LL300^FO20,20^GB200,100,4^FS^XZ");
    StatusItem item(QStringLiteral("1"));
    item.showJobs({job}, false, {});
    QSignalSpy asked(&item, &StatusItem::showLabelRequested);
    const QList<QAction*> entries = item.recentJobsMenu()->actions();
    ASSERT_EQ(entries.size(), 1);
    ASSERT_TRUE(entries[0]->menu());
    EXPECT_EQ(entries[0]->menu()->actions()[0]->text(), QStringLiteral("Show Label"));
    entries[0]->menu()->actions()[0]->trigger();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.value(0).value(0).toInt(), job.key);

    LabelWindow window(job, 203, &ZplPreview::draw);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    ASSERT_EQ(window.labels().size(), 2);
    EXPECT_EQ(window.message(), QString());
    for (const QImage& label : window.labels())
        EXPECT_EQ(label.size(), QSize(400, 300));
    EXPECT_EQ(decodedCode128(window.labels()[0]), "SKV-SHOW-1");
    EXPECT_TRUE(window.fitsWindow());
    EXPECT_EQ(window.shownLabel(), 0);
}

TEST(LabelWindow, saysWhyThereIsNoPicture) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool pdf;
        QString message;
    };
    const QList<Case> cases{
        {"pdf", "%PDF-1.4\n%%EOF\n", true, QStringLiteral("No preview exists for a PDF job.")},
        {"epl", "N\nA50,50,0,3,1,1,N,\"SKELVANE\"\nP1\n", false,
         QStringLiteral("Only ZPL Labels Can Be Previewed")},
        {"overOneMegabyte", "^XA" + QByteArray(LabelWindow::MaxBytes, ' ') + "^XZ", false,
         QStringLiteral("Labels Over 1 MB Are Not Previewed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        TrackedJob job = keptJob(dir, c.bytes, c.pdf);
        LabelWindow window(job, 203, &ZplPreview::draw);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_TRUE(window.labels().isEmpty());
        EXPECT_EQ(window.message(), c.message);
        // A file's name and the renderer's words are text, never markup.
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (label->text().contains(c.message) || label->text().contains(job.file)) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            }
        }
    }
    StatusItem item(QStringLiteral("1"));
    QTemporaryDir dir;
    item.showJobs({keptJob(dir, "%PDF-1.4\n", true)}, false, {});
    ASSERT_TRUE(item.recentJobsMenu()->actions()[0]->menu());
    EXPECT_EQ(item.recentJobsMenu()->actions()[0]->menu()->actions()[0]->text(),
              QStringLiteral("Show Label"));
}

// Every control is reached with Tab, named for screen readers and worked from the keyboard.
TEST(LabelWindow, controlsAreKeyboardReachableAndNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TrackedJob job =
        keptJob(dir, "^XA^PW1600^LL2400^FO40,40^GB800,800,8^FS^XZ^XA^PW1600^LL2400^XZ");
    LabelWindow window(job, 203, &ZplPreview::draw);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(400, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.labels().size(), 2);

    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    QStringList names;
    for (QPushButton* button : buttons) {
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->text().toStdString();
        names.append(button->accessibleName());
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Actual Size"), QStringLiteral("Close"),
                                  QStringLiteral("Next Label"), QStringLiteral("Previous Label"),
                                  QStringLiteral("Zoom to Fit")}));
    auto* scroll = window.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(scroll->accessibleName().isEmpty());

    // Zoomed to fit, the 1600 x 2400 dots label fills the window as it is shown and resized; at
    // 1:1 it is larger.
    auto* picture = scroll->widget();
    const auto fills = [picture, scroll] {
        const QSize room = scroll->viewport()->size() - QSize(8, 8);
        return picture->width() <= room.width() && picture->height() <= room.height() &&
               (picture->width() == room.width() || picture->height() == room.height());
    };
    EXPECT_TRUE(fills());
    const auto button = [&buttons](const QString& name) {
        for (QPushButton* b : buttons)
            if (b->accessibleName() == name)
                return b;
        return static_cast<QPushButton*>(nullptr);
    };
    QTest::keyClick(button(QStringLiteral("Actual Size")), Qt::Key_Space);
    EXPECT_FALSE(window.fitsWindow());
    EXPECT_EQ(picture->size(), QSize(1600, 2400));
    QTest::keyClick(button(QStringLiteral("Zoom to Fit")), Qt::Key_Space);
    EXPECT_TRUE(window.fitsWindow());
    EXPECT_TRUE(fills());
    window.resize(500, 700);
    EXPECT_TRUE(QTest::qWaitFor(fills));

    EXPECT_FALSE(button(QStringLiteral("Previous Label"))->isEnabled());
    QTest::keyClick(button(QStringLiteral("Next Label")), Qt::Key_Space);
    EXPECT_EQ(window.shownLabel(), 1);
    EXPECT_FALSE(button(QStringLiteral("Next Label"))->isEnabled());
    QTest::keyClick(button(QStringLiteral("Previous Label")), Qt::Key_Space);
    EXPECT_EQ(window.shownLabel(), 0);
}

} // namespace
