// SPDX-License-Identifier: GPL-3.0-or-later
// The tray item's menu and its template icon.
#include "support/EventLoop.h"
#include "ui/StatusItem.h"
#include "ui/TemplateImage.h"

#include <QAction>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(StatusItem, menuReadsVersionPreferencesAndQuit) {
    StatusItem item(QStringLiteral(SKELVANE_VERSION));
    EXPECT_EQ(item.toolTip(), QStringLiteral("Waiting For Files"));
    const QList<QAction*> entries = item.menu()->actions();
    ASSERT_EQ(entries.size(), 7);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Skelvane v" SKELVANE_VERSION));
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->text(), QStringLiteral("Recent Jobs"));
    EXPECT_FALSE(entries[2]->isEnabled()); // none yet
    EXPECT_EQ(entries[3]->text(), QStringLiteral("Printers"));
    EXPECT_FALSE(entries[3]->isEnabled()); // none known yet
    EXPECT_EQ(entries[4]->text(), QStringLiteral("Preferences"));
    EXPECT_EQ(entries[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_TRUE(entries[5]->isSeparator());
    EXPECT_EQ(entries[6]->text(), QStringLiteral("Quit"));

    QSignalSpy settings(&item, &StatusItem::settingsRequested);
    QSignalSpy quit(&item, &StatusItem::quitRequested);
    entries[0]->trigger();
    entries[4]->trigger();
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(quit.count(), 0);
    entries[6]->trigger();
    EXPECT_EQ(quit.count(), 1);
}

PrinterCondition condition(PrinterCondition::State state, const char* errorText = "") {
    PrinterCondition c;
    c.state = state;
    c.errorText = QString::fromUtf8(errorText);
    return c;
}

// Each printer with its state in plain words; a problem turns the icon into a warning and the
// tool tip says which; opening the menu is the moment to ask the printers again.
TEST(StatusItem, printersShowTheirStateAndAProblemWarns) {
    using State = PrinterCondition::State;
    StatusItem item(QStringLiteral("1"));
    const QIcon plain = item.icon();
    QSignalSpy opening(&item, &StatusItem::menuOpening);
    item.menu()->popup(QPoint(0, 0));
    ASSERT_TRUE(spinUntil([&] { return item.menu()->isVisible(); }));
    item.menu()->hide();
    EXPECT_EQ(opening.count(), 1);

    const struct {
        PrinterCondition condition;
        QString shown;
    } cases[] = {
        {condition(State::Ready), QStringLiteral("Ready")},
        {condition(State::PaperOut), QStringLiteral("Out of paper")},
        {condition(State::HeadOpen), QStringLiteral("Print head open")},
        {condition(State::RibbonOut), QStringLiteral("Out of ribbon")},
        {condition(State::Paused), QStringLiteral("Paused")},
        {condition(State::Error, "cutter fault"), QStringLiteral("Error: cutter fault")},
        {condition(State::Unknown), QStringLiteral("Unknown")},
    };
    QList<StatusItem::PrinterLine> lines;
    for (const auto& c : cases)
        lines.append({QStringLiteral("Desk %1").arg(lines.size() + 1), c.condition});
    item.showPrinters(lines);
    ASSERT_TRUE(item.menu()->actions()[3]->isEnabled());
    const QList<QAction*> printers = item.printersMenu()->actions();
    ASSERT_EQ(printers.size(), std::size(cases));
    for (qsizetype i = 0; i < printers.size(); ++i)
        EXPECT_EQ(printers[i]->text(),
                  QStringLiteral("Desk %1 \u2014 %2").arg(i + 1).arg(cases[i].shown));
    EXPECT_TRUE(item.showsWarning());
    EXPECT_NE(item.icon().cacheKey(), plain.cacheKey());
    EXPECT_EQ(item.toolTip(),
              QStringLiteral("'Desk 2' is out of paper\n'Desk 3' has its print head "
                             "open\n'Desk 4' is out of ribbon\n'Desk 5' is "
                             "paused\n'Desk 6' reports an error: cutter fault"));

    // A stuck job and a printer's problem each keep the warning while the other goes.
    item.showJobs({}, true, {});
    item.showPrinters({{QStringLiteral("Desk 1"), condition(State::Ready)},
                       {QStringLiteral("Desk 2"), condition(State::Unknown)}});
    EXPECT_TRUE(item.showsWarning());
    EXPECT_EQ(item.toolTip(), QStringLiteral("A print job is waiting"));
    item.showJobs({}, false, {});
    EXPECT_FALSE(item.showsWarning());
    EXPECT_EQ(item.toolTip(), QStringLiteral("Waiting For Files"));
    item.showPrinters({{QStringLiteral("Desk 1"), condition(State::Paused)}});
    EXPECT_TRUE(item.showsWarning());
    EXPECT_EQ(item.toolTip(), QStringLiteral("'Desk 1' is paused"));
    item.showPrinters({});
    EXPECT_FALSE(item.showsWarning());
    EXPECT_FALSE(item.menu()->actions()[3]->isEnabled());
}

TrackedJob trackedJob(int key, TrackedJob::State state, const QString& reason = {}) {
    TrackedJob job;
    job.key = key;
    job.id = key + 100;
    job.file = QStringLiteral("label%1.zpl").arg(key);
    job.queue = QStringLiteral("Desk_4");
    job.printer = QStringLiteral("Shipping Desk 4");
    job.copy = QStringLiteral("/kept/label.zpl");
    job.state = state;
    job.reason = reason;
    return job;
}

TEST(StatusItem, recentJobsOfferCancelAndPrintAgainAndAStuckJobWarns) {
    StatusItem item(QStringLiteral("1"));
    const QIcon plain = item.icon();
    TrackedJob failed =
        trackedJob(2, TrackedJob::State::Failed, QStringLiteral("The file could not be converted"));
    failed.cupsMessage = QStringLiteral("/usr/lib/cups/filter/rastertolabel failed\n(exit 1)");
    TrackedJob uncopied = trackedJob(1, TrackedJob::State::Printed);
    uncopied.copy.clear();
    item.showJobs(
        {trackedJob(3, TrackedJob::State::Waiting, QStringLiteral("The queue is stopped")), failed,
         uncopied},
        true, {QStringLiteral("Desk_4")});
    EXPECT_TRUE(item.showsWarning());
    EXPECT_NE(item.icon().cacheKey(), plain.cacheKey());
    const QList<QAction*> jobs = item.recentJobsMenu()->actions();
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(
        jobs[0]->text(),
        QStringLiteral("label3.zpl \u2014 Shipping Desk 4 \u2014 Waiting: The queue is stopped"));
    EXPECT_EQ(jobs[1]->text(),
              QStringLiteral("label2.zpl \u2014 Shipping Desk 4 \u2014 Failed: The "
                             "file could not be converted"));
    EXPECT_EQ(jobs[2]->text(), QStringLiteral("label1.zpl \u2014 Shipping Desk 4 \u2014 Printed"));
    EXPECT_FALSE(jobs[2]->isEnabled());

    QSignalSpy cancel(&item, &StatusItem::cancelRequested);
    QSignalSpy again(&item, &StatusItem::printAgainRequested);
    QSignalSpy resume(&item, &StatusItem::resumeRequested);
    QSignalSpy showLabel(&item, &StatusItem::showLabelRequested);
    ASSERT_TRUE(jobs[0]->menu());
    ASSERT_EQ(jobs[0]->menu()->actions().size(), 2);
    EXPECT_EQ(jobs[0]->menu()->actions()[0]->text(), QStringLiteral("Show Label"));
    EXPECT_EQ(jobs[0]->menu()->actions()[1]->text(), QStringLiteral("Cancel"));
    jobs[0]->menu()->actions()[1]->trigger();
    ASSERT_TRUE(jobs[1]->menu());
    EXPECT_EQ(jobs[1]->menu()->actions()[1]->text(), QStringLiteral("Print Again"));
    // The notification said it in plain words; CUPS's own stay here whole.
    ASSERT_EQ(jobs[1]->menu()->actions().size(), 3);
    EXPECT_EQ(jobs[1]->menu()->actions()[2]->text(),
              QStringLiteral("CUPS: /usr/lib/cups/filter/rastertolabel failed (exit 1)"));
    EXPECT_FALSE(jobs[1]->menu()->actions()[2]->isEnabled());
    jobs[1]->menu()->actions()[1]->trigger();
    jobs[1]->menu()->actions()[0]->trigger();
    EXPECT_EQ(cancel.value(0).value(0).toInt(), 3);
    EXPECT_EQ(again.value(0).value(0).toInt(), 2);
    EXPECT_EQ(showLabel.value(0).value(0).toInt(), 2);

    const QList<QAction*> entries = item.menu()->actions();
    ASSERT_EQ(entries.size(), 8);
    EXPECT_EQ(entries[4]->text(), QStringLiteral("Resume Printer"));
    entries[4]->trigger();
    EXPECT_EQ(resume.value(0).value(0).toString(), QStringLiteral("Desk_4"));

    // Once nothing is stuck or stopped, the warning and the entry go.
    item.showJobs({trackedJob(1, TrackedJob::State::Printed)}, false, {});
    EXPECT_FALSE(item.showsWarning());
    EXPECT_EQ(item.toolTip(), QStringLiteral("Waiting For Files"));
    EXPECT_EQ(item.menu()->actions().size(), 7);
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
