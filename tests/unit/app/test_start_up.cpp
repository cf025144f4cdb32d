// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the composition root with the CUPS tools played by a fake whose printer listing
// comes late, as it does with many queues or a busy scheduler.
#include "app/Application.h"
#include "support/EventLoop.h"
#include "support/FakeCupsQueues.h"
#include "support/FakeShellRunner.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingNotifier.h"
#include "support/TestFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Passes every command to the fake, but holds the answer to "lpstat -v" (the start of reading the
// printers) until release().
class LateListingShell final : public ShellRunner {
public:
    explicit LateListingShell(FakeShellRunner& fake) : m_fake(fake) {}

    void start(const QStringList& words, QObject* context, ShellCallback done) override {
        if (!m_released && words.join(QLatin1Char(' ')) == QLatin1String("lpstat -v")) {
            m_held.append([this, words, context, done = std::move(done)]() mutable {
                m_fake.start(words, context, std::move(done));
            });
            return;
        }
        m_fake.start(words, context, std::move(done));
    }
    bool holding() const { return !m_held.isEmpty(); }
    void release() {
        m_released = true;
        for (auto& answer : std::exchange(m_held, {}))
            answer();
    }

private:
    FakeShellRunner& m_fake;
    QList<std::function<void()>> m_held;
    bool m_released = false;
};

QString mediaOf(const QStringList& words) {
    for (const QString& word : words) {
        if (word.startsWith(QLatin1String("media=")))
            return word.mid(6);
    }
    return QString();
}

// The stored label size is the one the batch prints on once the printers are known, and it stays
// so after a batch ends that printed nothing: the first look at an empty watched folder.
TEST(StartUp, storedSizeOutlivesAnEmptyFirstLookAtTheWatchedFolder) {
    TestFolders folders;
    FakeShellRunner fake;
    FakeCupsQueues queues(fake);
    queues.add(QStringLiteral("Desk_1"), QStringLiteral("Desk One"));
    ASSERT_TRUE(FakeCupsQueues::installPpd(folders.driverFolder(), QStringLiteral("Desk One")));
    const QString watched = QDir(folders.root()).filePath(QStringLiteral("watch"));
    QDir().mkpath(watched);
    folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"),
                      "SelectedPrinter:Desk One\rSelectedSize:w162h90\raskPrinter:False\r"
                      "IgnorePDFs:False\rshowNotifications:False\rDisplayStyle:0\r"
                      "watchFolder:True\rwatchCheckFrequency:1\rwatchLocation:" +
                          watched.toUtf8() + '\r');
    RecordingAlerts alerts;
    RecordingNotifier notifier;
    LateListingShell shell(fake);
    Application app(folders.supportFolder(), alerts, notifier, shell);
    bool ready = false;
    QObject::connect(&app, &Application::ready, [&ready] { ready = true; });

    app.start();
    ASSERT_TRUE(shell.holding());
    // The first look at the folder waits for the printers; the listing comes a turn later.
    spinFor(50);
    EXPECT_FALSE(ready);
    shell.release();
    ASSERT_TRUE(spinUntil([&] { return ready; }, 10000));
    Batch& batch = app.dispatchQueue().batch();
    ASSERT_TRUE(batch.selection().size());
    EXPECT_EQ(batch.selection().size()->keyword(), QStringLiteral("w162h90"));

    // The look found nothing; its batch ends a second later.
    ASSERT_TRUE(spinUntil([&] { return !app.dispatchQueue().isBusy(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return !batch.isEndTimerActive(); }, 10000));
    ASSERT_TRUE(batch.selection().size()) << "the batch's end dropped the stored size";

    const QString pdf = folders.writeFile(QStringLiteral("watch/label.pdf"), "%PDF-1.4\n%%EOF\n");
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    file.close();
    fake.takeCommandLines();
    QStringList lpr;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (const QStringList& words : fake.commands()) {
                if (words.value(0) == QLatin1String("lpr"))
                    lpr = words;
            }
            return !lpr.isEmpty();
        },
        10000))
        << alerts.take().join(u'|').toStdString();
    EXPECT_EQ(mediaOf(lpr), QStringLiteral("w162h90")) << lpr.join(u' ').toStdString();
}

} // namespace
