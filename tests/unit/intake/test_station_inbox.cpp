// SPDX-License-Identifier: GPL-3.0-or-later
// A station's jobs without a broker: messages go straight to StationInbox, against fake CUPS
// queues and a fake shell that takes the lpr commands.
#include "intake/StationInbox.h"

#include "support/CatalogLoading.h"
#include "support/EventLoop.h"
#include "support/FakeCupsQueues.h"
#include "support/ManualClock.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QStringList texts(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* text : list)
        result.append(QString::fromUtf8(text));
    return result;
}

class StationInboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FakeCupsQueues::installPpd(folders.driverFolder(),
                                               QStringLiteral("Shipping Desk"), 203));
        cups.add(QStringLiteral("Shipping_Desk"), QStringLiteral("Shipping Desk"));
        loadPrinters(app.catalog());
        app.set(QStringLiteral("Broker_Roles"),
                QStringLiteral("shipping-4x6=Shipping_Desk,4.00x6.00;gone=No_Such_Queue"));
        app.fakeShell().takeCommandLines();
        app.fakeShell().setOnRun([this](const QStringList& words) {
            if (words.value(0) != QLatin1String("lpr"))
                return;
            QFile file(words.constLast());
            file.open(QIODevice::ReadOnly);
            lpr.append(words.mid(0, words.size() - 1).join(QLatin1Char(' ')) +
                       QStringLiteral(": ") + QString::fromUtf8(file.readAll()));
        });
        makeInbox();
    }
    void TearDown() override { EXPECT_EQ(app.alerts().take(), QStringList()); }

    void makeInbox() {
        tags.clear();
        inbox = std::make_unique<StationInbox>(
            StationInbox::Services{app.settings(), app.catalog(), app.queue(), nullptr, clock},
            folder);
        QObject::connect(inbox.get(), &StationInbox::event,
                         [this](const QByteArray& json, const QString& tag) {
                             events.append(QJsonDocument::fromJson(json).object());
                             tags.append(tag);
                         });
    }
    // "STATE KEY REASON" of each event since the last call.
    QStringList told() {
        QStringList lines;
        for (const QJsonObject& event : std::exchange(events, {})) {
            lines.append(QStringList{event.value(QStringLiteral("State")).toString(),
                                     event.value(QStringLiteral("Key")).toString(),
                                     event.value(QStringLiteral("Reason")).toString()}
                             .join(QLatin1Char(' '))
                             .trimmed());
        }
        return lines;
    }
    QStringList spoolFiles() const {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
    bool waitForEvents(qsizetype count) {
        return spinUntil([this, count] { return events.size() >= count; });
    }

    TestFolders folders;
    TestApp app{folders.supportFolder(), TestApp::Shell::Fake};
    FakeCupsQueues cups{app.fakeShell()};
    ManualClock clock;
    // The application's after-print removes printed labels from this folder only.
    QString folder = folders.supportFolder() + QStringLiteral("/stationJobs");
    std::unique_ptr<StationInbox> inbox;
    QList<QJsonObject> events;
    QStringList tags;
    QStringList lpr;
};

TEST_F(StationInboxTest, refusesWhatItCannotPrintWithAFailedEventAndPrintsNothing) {
    inbox->start();
    const QByteArray label = R"("Data":"^XA^XZ","ContentType":"x-application/zpl")";
    const struct {
        QByteArray message;
        const char* told;
    } cases[] = {
        {"not json", "failed  Job Is Not A JSON Object"},
        {"[1,2]", "failed  Job Is Not A JSON Object"},
        {R"({"Printer":"Shipping Desk",)" + label + "}", "failed  No Key"},
        {R"({"Key":"",)" + label + "}", "failed  No Key"},
        {R"({"Key":")" + QByteArray(201, 'k') + R"(","Printer":"Shipping Desk"})",
         "failed  Key Longer Than 200 Characters"},
        {R"({"Key":"k1",)" + label + "}", "failed k1 No Printer Specified"},
        {R"({"Key":"k2","Printer":"Shipping Desk","Role":"shipping-4x6",)" + label + "}",
         "failed k2 Give Either Printer Or Role"},
        {R"({"Key":"k3","Printer":"Nowhere",)" + label + "}", "failed k3 Printer Not Connected"},
        {R"({"Key":"k4","Role":"returns",)" + label + "}", "failed k4 Role Not Found"},
        {R"({"Key":"k5","Role":"gone",)" + label + "}", "failed k5 Printer Not Connected"},
        {R"({"Key":"k6","Printer":"Shipping Desk","PaperSize":"9x9",)" + label + "}",
         "failed k6 Size Not Found"},
        {R"({"Key":"k7","Printer":"Shipping Desk"})", "failed k7 No Data"},
        {R"({"Key":"k8","Printer":"Shipping Desk","URL":"http://x/a.zpl"})",
         "failed k8 Station Jobs Carry Their Label In Data"},
        {R"({"Key":"k9","Printer":"Shipping Desk","Data":"^XA^XZ"})",
         "failed k9 No ContentType For Data"},
        {QByteArray(StationInbox::MaxMessageBytes + 1, ' '),
         "failed  Jobs Over 64 MiB Are Not Taken"},
    };
    for (const auto& [message, expected] : cases) {
        EXPECT_TRUE(inbox->receive(message));
        EXPECT_EQ(told(), QStringList{QString::fromUtf8(expected)}) << message.left(80).data();
    }
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_TRUE(lpr.isEmpty());
}

TEST_F(StationInboxTest, printsEachKeyOnceByPrinterQueueOrRole) {
    app.set(QStringLiteral("forceSize"), true);
    inbox->start();
    ASSERT_TRUE(inbox->receive(
        R"({"Key":"a","Printer":"Shipping Desk","Data":"^XAa^XZ","ContentType":"x-application/zpl"})"));
    ASSERT_TRUE(inbox->receive(
        R"({"Key":"b","Printer":"Shipping_Desk","Data":"^XAb^XZ","ContentType":"x-application/zpl"})"));
    ASSERT_TRUE(inbox->receive(
        R"({"Key":"c","Role":"SHIPPING-4x6","Data":"^XAc^PW100^LL100^XZ","ContentType":"x-application/zpl"})"));
    ASSERT_TRUE(waitForEvents(6));
    EXPECT_EQ(told(), texts({"accepted a", "accepted b", "accepted c", "handed-over a",
                             "handed-over b", "handed-over c"}));
    ASSERT_EQ(lpr.size(), 3);
    // Each carries an identity made from its key, so that a restart finds its job in CUPS.
    const QString a = StationSpool::idOf(QStringLiteral("a"));
    EXPECT_TRUE(lpr[0].contains(QStringLiteral("skelvane-submission=%1-1").arg(a)))
        << qPrintable(lpr[0]);
    EXPECT_TRUE(lpr[0].endsWith(QStringLiteral(": ^XAa^XZ"))) << qPrintable(lpr[0]);
    EXPECT_TRUE(lpr[1].endsWith(QStringLiteral(": ^XAb^XZ"))) << qPrintable(lpr[1]);
    // The role's size is forced onto the label (4 x 6 in at 203 dpi).
    EXPECT_TRUE(lpr[2].contains(QStringLiteral("^XAc")) &&
                lpr[2].contains(QStringLiteral("^PW812")) &&
                lpr[2].contains(QStringLiteral("^LL1218")))
        << qPrintable(lpr[2]);
    // The labels are gone; the entries stay to turn a repeat into nothing.
    EXPECT_EQ(spoolFiles().size(), 3);
    for (const QString& name : spoolFiles())
        EXPECT_TRUE(name.endsWith(QStringLiteral(".json"))) << qPrintable(name);

    ASSERT_TRUE(inbox->receive(
        R"({"Key":"a","Printer":"Shipping Desk","Data":"^XAagain^XZ","ContentType":"x-application/zpl"})"));
    EXPECT_EQ(told(), texts({"handed-over a"}));
    EXPECT_FALSE(app.queue().isBusy()) << "nothing more to print";
    EXPECT_EQ(lpr.size(), 3);
}

TEST_F(StationInboxTest, aRestartPrintsWhatWasNotHandedOverAndRepeatsUntoldFinalEvents) {
    // Received before the printers were known: recorded, not yet printed.
    ASSERT_TRUE(inbox->receive(
        R"({"Key":"waiting","Printer":"Shipping Desk","Data":"^XAw^XZ","ContentType":"x-application/zpl"})"));
    ASSERT_TRUE(
        inbox->receive(R"({"Key":"bad","Printer":"Nowhere","Data":"x","ContentType":"x"})"));
    EXPECT_EQ(told(), texts({"accepted waiting", "failed bad Printer Not Connected"}));
    // A receipt cut short: its label came, its entry did not.
    QFile stray(folder + QLatin1Char('/') + StationSpool::idOf(QStringLiteral("cut")) +
                QStringLiteral(".zpl"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // A job that ended, and whose final event the broker did or did not take.
    StationSpool spool(folder);
    for (const char* key : {"ended-told", "ended-untold"}) {
        StationSpool::Entry entry;
        entry.key = QString::fromLatin1(key);
        entry.id = StationSpool::idOf(entry.key);
        entry.extension = QStringLiteral("zpl");
        entry.receivedAt = clock.now();
        entry.attempt = 1;
        entry.last = {entry.key,  QStringLiteral("printed"), QStringLiteral("Shipping Desk"), 7, {},
                      clock.now()};
        ASSERT_TRUE(spool.add(entry, "^XA^XZ"));
        spool.removeLabel(entry);
    }
    spool.noteTold(StationSpool::idOf(QStringLiteral("ended-told")));

    makeInbox();
    inbox->start();
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(told(), texts({"printed ended-untold", "handed-over waiting"}));
    EXPECT_EQ(tags.first(), StationSpool::idOf(QStringLiteral("ended-untold")));
    ASSERT_EQ(lpr.size(), 1);
    EXPECT_TRUE(lpr[0].endsWith(QStringLiteral(": ^XAw^XZ")));
    EXPECT_FALSE(stray.exists());

    // A day after a job ended, its key is forgotten.
    clock.advanceMs(StationSpool::KeepMs + 1000);
    makeInbox();
    inbox->start();
    EXPECT_FALSE(inbox->spool().contains(StationSpool::idOf(QStringLiteral("ended-told"))));
    EXPECT_TRUE(inbox->spool().contains(StationSpool::idOf(QStringLiteral("waiting"))))
        << "a job handed over whose end is unknown stays";
}

} // namespace
