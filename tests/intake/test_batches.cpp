// SPDX-License-Identifier: GPL-3.0-or-later
#include "IntakeFixture.h"
#include "app/WindowSeam.h"
#include "intake/Dispatch.h"
#include "printers/PrinterChoice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's notification service on the test run's session bus. Test processes
// run side by side, so the name is queued for and every check filters by this test's printer.
class NotificationRecorder final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    NotificationRecorder()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("recorder"))) {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                             QDBusConnection::ExportAllSlots);
        m_bus.interface()->registerService(QString::fromLatin1(Service),
                                           QDBusConnectionInterface::QueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
        m_owner = spinUntil(
            [this] {
                return m_bus.interface()->serviceOwner(QString::fromLatin1(Service)).value() ==
                       m_bus.baseService();
            },
            60000);
    }
    ~NotificationRecorder() override {
        m_bus.unregisterService(QString::fromLatin1(Service));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("recorder"));
    }
    bool owner() const { return m_owner; }

    // Bodies of the notifications whose text names `printer`.
    QStringList bodiesFor(const QString& printer) const {
        QStringList result;
        for (const auto& [title, body] : m_received) {
            if (body.endsWith(printer))
                result.append(title + QStringLiteral(" | ") + body);
        }
        return result;
    }

public Q_SLOTS:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        m_received.append({summary, body});
        return uint(m_received.size());
    }

private:
    static constexpr char Service[] = "org.freedesktop.Notifications";
    QDBusConnection m_bus;
    bool m_owner = false;
    QList<std::pair<QString, QString>> m_received;
};

QString title() {
    return QStringLiteral("Document sent to printer | ");
}

struct BatchRig : IntakeRig {
    explicit BatchRig(const QString& name) : IntakeRig(name) {
        prefs().set(QStringLiteral("showNotifications"), true);
    }
};

TEST(Batch, twoDispatchesHalfASecondApartGiveOneNotificationCountingFive) {
    SKELVANE_REQUIRE_CUPS();
    NotificationRecorder recorder;
    ASSERT_TRUE(recorder.owner());
    BatchRig rig(QStringLiteral("Batch Five"));
    ASSERT_TRUE(rig.queue->ok());
    for (int i = 0; i < 2; ++i)
        rig.folders.writeFile(QStringLiteral("first/%1.zpl").arg(i), zpl("first"));
    for (int i = 0; i < 3; ++i)
        rig.folders.writeFile(QStringLiteral("second/%1.zpl").arg(i), zpl("second"));
    int done = 0;
    FileHandling::handleFiles(FileItem(rig.path(QStringLiteral("first"))), PrintFrom::Dropped,
                              nullptr, [&] { ++done; });
    QTimer::singleShot(500, [&] {
        FileHandling::handleFiles(FileItem(rig.path(QStringLiteral("second"))), PrintFrom::Dropped,
                                  nullptr, [&] { ++done; });
    });
    ASSERT_TRUE(rig.queue->waitForJobs(5, 10000));
    ASSERT_TRUE(
        spinUntil([&] { return !recorder.bodiesFor(rig.queue->description()).isEmpty(); }, 5000));
    spinFor(1500);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(
        recorder.bodiesFor(rig.queue->description()),
        QStringList{title() + QStringLiteral("5 files were sent to ") + rig.queue->description()});
    // Dropped files stay where they are.
    EXPECT_TRUE(QFile::exists(rig.path(QStringLiteral("second/2.zpl"))));
}

TEST(Batch, remoteJobNamesTitleAndSenderAndIsDeleted) {
    SKELVANE_REQUIRE_CUPS();
    NotificationRecorder recorder;
    ASSERT_TRUE(recorder.owner());
    BatchRig rig(QStringLiteral("Batch Remote"));
    ASSERT_TRUE(rig.queue->ok());
    const QString file =
        rig.folders.writeFile(QStringLiteral("DownloadedPrintJob1.zpl"), zpl("invoice"));
    Printing::state().notifyTitle = QStringLiteral("Invoice 7");
    Printing::state().sender = QStringLiteral("Alice");
    bool done = false;
    FileHandling::handleFiles(FileItem(file), PrintFrom::RemoteJob, rig.printer(),
                              [&] { done = true; });
    ASSERT_TRUE(rig.queue->waitForJobs(1, 5000));
    EXPECT_EQ(rig.queue->job(0), zpl("invoice"));
    ASSERT_TRUE(
        spinUntil([&] { return !recorder.bodiesFor(rig.queue->description()).isEmpty(); }, 5000));
    EXPECT_TRUE(done);
    EXPECT_EQ(recorder.bodiesFor(rig.queue->description()),
              QStringList{title() + QStringLiteral("Alice sent Invoice 7 to ") +
                          rig.queue->description()});
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(Printing::state().notifyTitle.isEmpty());
    EXPECT_TRUE(Printing::state().sender.isEmpty());

    // The next batch names its own file.
    const QString label = rig.folders.writeFile(QStringLiteral("label.zpl"), zpl("label"));
    FileHandling::handleFiles(FileItem(label), PrintFrom::Dropped);
    ASSERT_TRUE(
        spinUntil([&] { return recorder.bodiesFor(rig.queue->description()).size() == 2; }, 5000));
    EXPECT_EQ(recorder.bodiesFor(rig.queue->description()).last(),
              title() + QStringLiteral("label.zpl was sent to ") + rig.queue->description());
}

class RecordingWindows final : public WindowSeam {
public:
    void showSettingsWindow() override { ++shown; }
    int shown = 0;
};

TEST(Batch, dispatchWithoutPrinterEndsItsBatchAndRestoresSelection) {
    SKELVANE_REQUIRE_CUPS();
    BatchRig rig(QStringLiteral("Batch None"));
    ASSERT_TRUE(rig.queue->ok());
    RecordingWindows windows;
    Windows::setSeam(&windows);
    auto before = std::make_shared<QuillmerePrinter>();
    before->ExternalName = QStringLiteral("Before");
    const auto size =
        std::make_shared<PaperSize>(QStringLiteral("2x1"), QStringLiteral("w144h72"), 2, 1);
    Printing::state().selectedPrinter = before;
    Printing::state().selectedSize = size;
    rig.prefs().set(QStringLiteral("SelectedPrinter"), QStringLiteral("Unplugged"));
    const QString label = rig.folders.writeFile(QStringLiteral("label.zpl"), zpl("label"));
    bool done = false;
    FileHandling::handleFiles(FileItem(label), PrintFrom::Dropped, nullptr, [&] { done = true; });
    EXPECT_TRUE(spinUntil([&] { return done; }, 2000));
    EXPECT_EQ(RecordingAlerts::take(), QStringList{QStringLiteral("Printer Not Connected")});
    EXPECT_EQ(windows.shown, 1);
    EXPECT_EQ(Printing::state().selectedPrinter, nullptr);
    ASSERT_TRUE(
        spinUntil([&] { return Printing::state().selectedPrinter.get() == before.get(); }, 2000));
    EXPECT_EQ(Printing::state().selectedSize, size);
    EXPECT_EQ(Printing::state().prevPrinter, nullptr);
    EXPECT_EQ(rig.queue->jobCount(), 0);
    Windows::setSeam(nullptr);
}

// Answers the printer dialog as a user would: picks the given printer, ticks "Use for all".
class AnsweringDialog final : public Printers::SelectPrinterSeam {
public:
    explicit AnsweringDialog(QString printer) : m_printer(std::move(printer)) {}
    void selectPrinter(Printers::SelectPrinterModel& model) override {
        ++asked;
        model.open();
        const auto& rows = model.printers().printers;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i]->ExternalName == m_printer)
                model.printerRowSelected(int(i) + 1);
        }
        model.print(true);
    }
    int asked = 0;

private:
    QString m_printer;
};

TEST(Batch, askedOncePerBatchWhenUseForAllIsTicked) {
    SKELVANE_REQUIRE_CUPS();
    BatchRig rig(QStringLiteral("Batch Ask"));
    ASSERT_TRUE(rig.queue->ok());
    rig.prefs().set(QStringLiteral("askPrinter"), true);
    rig.prefs().set(QStringLiteral("SelectedPrinter"), QStringLiteral("Some Other"));
    AnsweringDialog dialog(rig.queue->description());
    Printers::setSelectPrinterSeam(&dialog);
    const QString a = rig.folders.writeFile(QStringLiteral("a.zpl"), zpl("a"));
    const QString b = rig.folders.writeFile(QStringLiteral("b.zpl"), zpl("b"));
    FileHandling::handleFiles(FileItem(a), PrintFrom::Dropped);
    FileHandling::handleFiles(FileItem(b), PrintFrom::Dropped);
    ASSERT_TRUE(rig.queue->waitForJobs(2, 5000));
    EXPECT_EQ(dialog.asked, 1);
    ASSERT_TRUE(spinUntil([] { return Printing::state().printedCount == 0; }, 3000));
    EXPECT_FALSE(Printing::state().useForBatch);
    FileHandling::handleFiles(FileItem(a), PrintFrom::Dropped);
    ASSERT_TRUE(rig.queue->waitForJobs(3, 5000));
    EXPECT_EQ(dialog.asked, 2);
    Printers::setSelectPrinterSeam(nullptr);
}

} // namespace

#include "test_batches.moc"
