// SPDX-License-Identifier: GPL-3.0-or-later
// Print batches end to end: dispatches on the private CUPS server, the end of the batch a second
// after the last print, its notification and the printer choice per batch.
#include "IntakeFixture.h"

#include "platform/DBusNotifier.h"
#include "printers/PrinterChoiceModel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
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

// The application as main() builds it, notifying through the desktop's service on the session
// bus, with one label queue selected in its settings.
struct DesktopRig {
    explicit DesktopRig(const QString& description)
        : queue(QStringLiteral("Intake"), description + QLatin1Char(' ') +
                                              QString::number(QCoreApplication::applicationPid())) {
        app.settings().load();
        loadPrinters(app.catalog());
        app.settings().setValue(QStringLiteral("SelectedPrinter"), queue.description());
        app.settings().setValue(QStringLiteral("showNotifications"), true);
    }
    ~DesktopRig() {
        spinUntil([this] { return app.dispatchQueue().batch().printedCount() == 0; }, 3000);
    }
    DesktopRig(const DesktopRig&) = delete;
    DesktopRig& operator=(const DesktopRig&) = delete;

    QString path(const QString& relative) const { return QDir(folders.root()).filePath(relative); }

    TestFolders folders;
    RecordingAlerts alerts;
    DBusNotifier notifier;
    ProcessShellRunner shell{alerts};
    Application app{folders.supportFolder(), alerts, notifier, shell};
    Rig::LabelQueue queue;
};

TEST(Batch, twoDispatchesHalfASecondApartGiveOneNotificationCountingFive) {
    SKELVANE_REQUIRE_CUPS();
    NotificationRecorder recorder;
    ASSERT_TRUE(recorder.owner());
    int done = 0; // outlives the rig, whose end may still run the dispatches
    DesktopRig rig(QStringLiteral("Batch Five"));
    ASSERT_TRUE(rig.queue.ok());
    for (int i = 0; i < 2; ++i)
        rig.folders.writeFile(QStringLiteral("first/%1.zpl").arg(i), zpl("first"));
    for (int i = 0; i < 3; ++i)
        rig.folders.writeFile(QStringLiteral("second/%1.zpl").arg(i), zpl("second"));
    rig.app.dispatchQueue().enqueue({FileItem(rig.path(QStringLiteral("first"))),
                                     PrintOrigin::Dropped, std::nullopt,
                                     [&](const DispatchResult&) { ++done; }});
    QTimer::singleShot(500, [&] {
        rig.app.dispatchQueue().enqueue({FileItem(rig.path(QStringLiteral("second"))),
                                         PrintOrigin::Dropped, std::nullopt,
                                         [&](const DispatchResult&) { ++done; }});
    });
    ASSERT_TRUE(rig.queue.waitForJobs(5, 60000));
    // Both dispatches done and their batch over: its one notification is on its way.
    ASSERT_TRUE(spinUntil(
        [&] { return done == 2 && rig.app.dispatchQueue().batch().printedCount() == 0; }, 60000));
    ASSERT_TRUE(
        spinUntil([&] { return !recorder.bodiesFor(rig.queue.description()).isEmpty(); }, 30000));
    EXPECT_EQ(done, 2);
    EXPECT_EQ(
        recorder.bodiesFor(rig.queue.description()),
        QStringList{title() + QStringLiteral("5 files were sent to ") + rig.queue.description()});
    // Dropped files stay where they are.
    EXPECT_TRUE(QFile::exists(rig.path(QStringLiteral("second/2.zpl"))));
}

// The notifications posted until `count` have come or the time is up.
QStringList waitForNotifications(RecordingNotifier& notifier, qsizetype count) {
    QStringList posted;
    spinUntil(
        [&] {
            posted += notifier.take();
            return posted.size() >= count;
        },
        30000);
    return posted;
}

TEST(Batch, remoteJobNamesTitleAndSenderAndIsDeleted) {
    SKELVANE_REQUIRE_CUPS();
    bool done = false;
    IntakeRig rig(QStringLiteral("Batch Remote"));
    ASSERT_TRUE(rig.queue.ok());
    rig.app.set(QStringLiteral("showNotifications"), true);
    const QString file =
        rig.folders.writeFile(QStringLiteral("DownloadedPrintJob1.zpl"), zpl("invoice"));
    rig.app.batch().setNotifyTitle(QStringLiteral("Invoice 7"));
    rig.app.batch().setSender(QStringLiteral("Alice"));
    rig.dispatch(
        file, PrintOrigin::RemoteJob, [&] { done = true; }, PrintTarget{rig.printer(), nullptr});
    ASSERT_TRUE(rig.queue.waitForJobs(1, 30000));
    EXPECT_EQ(rig.queue.job(0), zpl("invoice"));
    // A link's file in the temporary folder is removed after printing, and the user hears so.
    EXPECT_EQ(waitForNotifications(rig.app.notifier(), 1),
              QStringList{title() + QStringLiteral("Alice sent Invoice 7 to ") +
                          rig.queue.description() + QStringLiteral("; the file was deleted")});
    EXPECT_TRUE(done);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(rig.app.batch().notifyTitle().isEmpty());
    EXPECT_TRUE(rig.app.batch().sender().isEmpty());

    // The next batch names its own file.
    const QString label = rig.folders.writeFile(QStringLiteral("label.zpl"), zpl("label"));
    rig.dispatch(label, PrintOrigin::Dropped);
    EXPECT_EQ(
        waitForNotifications(rig.app.notifier(), 1),
        QStringList{title() + QStringLiteral("label.zpl was sent to ") + rig.queue.description()});
}

TEST(Batch, dispatchWithoutPrinterEndsItsBatchAndRestoresSelection) {
    SKELVANE_REQUIRE_CUPS();
    int settingsShown = 0;
    bool done = false;
    IntakeRig rig(QStringLiteral("Batch None"));
    ASSERT_TRUE(rig.queue.ok());
    rig.app.set(QStringLiteral("showNotifications"), true);
    QObject::connect(&rig.application(), &Application::settingsWindowRequested,
                     [&] { ++settingsShown; });
    const auto before = std::make_shared<const PrinterInfo>(
        QStringLiteral("Before"), QStringLiteral("Before"), QString(), false, std::nullopt);
    const auto size =
        std::make_shared<const PaperSize>(QStringLiteral("2x1"), QStringLiteral("w144h72"), 2, 1);
    BatchSelection& selection = rig.app.batch().selection();
    selection.setPrinter(before);
    selection.setSize(size);
    rig.app.set(QStringLiteral("SelectedPrinter"), QStringLiteral("Unplugged"));
    const QString label = rig.folders.writeFile(QStringLiteral("label.zpl"), zpl("label"));
    rig.dispatch(label, PrintOrigin::Dropped, [&] { done = true; });
    EXPECT_TRUE(spinUntil([&] { return done; }, 30000));
    EXPECT_EQ(rig.app.alerts().take(), QStringList{QStringLiteral("Printer Not Connected")});
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(selection.printer(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return selection.printer() == before; }, 30000));
    EXPECT_EQ(selection.size(), size);
    EXPECT_FALSE(selection.isOpen());
    EXPECT_EQ(rig.queue.jobCount(), 0);
    EXPECT_TRUE(rig.app.notifier().take().isEmpty());
}

TEST(Batch, askedOncePerBatchWhenUseForAllIsTicked) {
    SKELVANE_REQUIRE_CUPS();
    int asked = 0;
    IntakeRig rig(QStringLiteral("Batch Ask"));
    ASSERT_TRUE(rig.queue.ok());
    rig.app.set(QStringLiteral("askPrinter"), true);
    rig.app.set(QStringLiteral("SelectedPrinter"), QStringLiteral("Some Other"));
    // Answers the printer dialog as a user would: picks the rig's printer, ticks "Use for all".
    QObject::connect(&rig.application().printerChooser(), &PrinterChooser::choiceRequested,
                     [&](PrinterChoiceModel& model) {
                         ++asked;
                         const QList<PrinterRef>& rows = model.printers().printers;
                         for (qsizetype i = 0; i < rows.size(); ++i) {
                             if (rows[i]->description() == rig.queue.description())
                                 model.selectPrinterRow(int(i) + 1);
                         }
                         model.accept(true);
                     });
    const QString a = rig.folders.writeFile(QStringLiteral("a.zpl"), zpl("a"));
    const QString b = rig.folders.writeFile(QStringLiteral("b.zpl"), zpl("b"));
    rig.dispatch(a, PrintOrigin::Dropped);
    rig.dispatch(b, PrintOrigin::Dropped);
    ASSERT_TRUE(rig.queue.waitForJobs(2, 30000));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(spinUntil([&] { return rig.app.batch().printedCount() == 0; }, 30000));
    EXPECT_FALSE(rig.app.batch().selection().useForAll());
    rig.dispatch(a, PrintOrigin::Dropped);
    ASSERT_TRUE(rig.queue.waitForJobs(3, 30000));
    EXPECT_EQ(asked, 2);
}

} // namespace

#include "test_batches.moc"
