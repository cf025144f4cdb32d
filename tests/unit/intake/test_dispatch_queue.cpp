// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatch road with fakes: the services as the application wires them, but lpr and the CUPS
// tools answer from a table and the clock moves only when a test moves it. What the integration
// tests check against the private CUPS server in seconds, these check exactly and at once.
#include "intake/AfterPrint.h"
#include "intake/DispatchQueue.h"
#include "intake/FileGathering.h"
#include "intake/PrintJournal.h"
#include "platform/WriteTracker.h"
#include "printers/CupsJobs.h"
#include "printers/PrinterCatalog.h"
#include "printers/PrinterChoiceModel.h"
#include "printers/PrinterChooser.h"
#include "printing/JobTracker.h"
#include "printing/LabelPrinter.h"
#include "settings/SettingsStore.h"
#include "support/CatalogLoading.h"
#include "support/EventLoop.h"
#include "support/FakeShellRunner.h"
#include "support/ManualClock.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingNotifier.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

namespace {

// Two label printers as the fake CUPS tools describe them.
const QString DeskOne = QStringLiteral("Desk One");
// The two descriptions are the names the settings and catalog.printer() look printers up by:
// DeskOne turns into queue Desk_1 and DeskTwo into Desk_2 in every expected lpr command below.
const QString DeskTwo = QStringLiteral("Desk Two");

// Members are built in declaration order, so the folders, recorders, fake shell and clock exist
// before the services that take them, and the queue comes last because it takes all of them. Each
// test gets a fresh fixture, so no journal, settings or recorded command is shared between tests.
class Dispatch : public ::testing::Test {
protected:
    // Prepares the fake CUPS tools so the catalog finds two queues, points the settings at the
    // first printer, and then drops every command recorded so far. Tests therefore start with a
    // loaded catalog and an empty command record.
    Dispatch() {
        QDir().mkpath(folders.supportFolder());
        settings.load();
        // The queue listing names Desk_1 and Desk_2; each name is asked about again below, so a
        // queue missing from this answer would never reach the catalog.
        shell.answer(QStringLiteral("lpstat -v"),
                     QStringLiteral("device for Desk_1: socket://127.0.0.1:9100\n"
                                    "device for Desk_2: socket://127.0.0.1:9101\n"));
        // Pairs each queue name with the description its option listing reports as printer-info,
        // so catalog.printer(DeskTwo) later resolves to the queue Desk_2.
        const std::pair<QString, QString> queues[] = {{QStringLiteral("Desk_1"), DeskOne},
                                                      {QStringLiteral("Desk_2"), DeskTwo}};
        for (const auto& [queueName, description] : queues) {
            shell.answer(
                QStringLiteral("lpoptions -p ") + queueName,
                QStringLiteral("printer-info='%1' printer-is-shared=false").arg(description));
            // Each queue also answers the option listing with a single resolution, so that reading
            // its options has an answer too.
            shell.answer(QStringLiteral("lpoptions -p %1 -l").arg(queueName),
                         QStringLiteral("Resolution/Resolution: *203dpi\n"));
        }
        // The answers above must be in place before this call, because the catalog reads the
        // printers through the fake shell here.
        loadPrinters(catalog);
        // Set after loading, by description: a dispatch without a handed-in target prints on
        // Desk_1, as the lpr() expectations assume.
        settings.setValue(QStringLiteral("SelectedPrinter"), DeskOne);
        // Clears the commands the catalog loading ran, so each test compares only what its own
        // dispatches send.
        shell.takeCommandLines();
    }

    // A file below the test's folder, last changed `ageMs` before the clock's time.
    QString write(const QString& relative, const QByteArray& bytes, qint64 ageMs = 60000) {
        // Writes the file, then sets its modification time relative to the manual clock and not
        // the wall clock. With the default of 60000 ms the file counts as settled; with ageMs 500
        // and the clock moved on by 500, its age at the next look is 1000 ms.
        const QString path = folders.writeFile(relative, bytes);
        QFile file(path);
        // Qt sets a file time only on an open file; if opening fails, the file keeps the real time
        // it was written at.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(clock.now().addMSecs(-ageMs), QFileDevice::FileModificationTime);
        return path;
    }
    // Only builds the absolute path below the test's root and creates nothing; folders dispatched
    // as a whole are named this way.
    QString path(const QString& relative) const { return QDir(folders.root()).filePath(relative); }

    // Dispatches a file or folder and runs the event loop until the dispatch has finished.
    void dispatch(const QString& path, PrintOrigin origin,
                  std::optional<PrintTarget> target = std::nullopt) {
        // Shared, so that a dispatch that finishes after a failed wait writes nowhere stale.
        const auto done = std::make_shared<bool>(false);
        // Enqueues with a callback that marks the shared flag, then spins for up to five seconds.
        // A failed ASSERT here returns only from this helper, so the test body goes on after it.
        queue.enqueue({FileItem(path), origin, std::move(target),
                       [done](const DispatchResult&) { *done = true; }});
        ASSERT_TRUE(spinUntil([done] { return *done; }, 5000));
    }

    // Expected command for a raw label file, in the form the fake shell records it. PDFs are sent
    // without -l and with fit-to-page options instead, as the LprCase table shows.
    static QString lpr(const QString& queueName, const QString& path) {
        return QStringLiteral("lpr -P ") + queueName + QStringLiteral(" -l ") + path;
    }

    TestFolders folders;
    RecordingAlerts alerts;
    RecordingNotifier notifier;
    FakeShellRunner shell;
    ManualClock clock;
    SettingsStore settings{folders.supportFolder(), alerts};
    PrinterCatalog catalog{shell};
    FileGathering gathering{settings};
    LabelPrinter printer{settings, shell, alerts};
    AfterPrint afterPrint{settings, alerts, clock};
    PrinterChooser chooser{catalog, settings, alerts};
    // The same file the journal tests open again with their own PrintJournal, to see what is on
    // disk while lpr runs.
    PrintJournal journal{QDir(folders.supportFolder()).filePath(QStringLiteral("journal.json"))};
    WriteTracker writes;
    // One aggregate of every service the queue needs; it refers to the fields above, which is why
    // it is declared last.
    DispatchQueue queue{{settings, gathering, chooser, printer, afterPrint, journal, writes,
                         notifier, alerts, clock}};
};

// Three files are enqueued back to back without running the event loop, so only what enqueue
// itself does can show up before the first spin.
TEST_F(Dispatch, runsOneAtATimeInTheOrderAsked) {
    const QStringList files = {write(QStringLiteral("a.zpl"), "^XA^XZ"),
                               write(QStringLiteral("b.epl"), "N\nP1\n"),
                               write(QStringLiteral("c.dpl"), "dpl")};
    // Each callback appends its own file, so the order of this list is the order in which the
    // dispatches finished.
    QStringList finished;
    for (const QString& file : files) {
        queue.enqueue({FileItem(file), PrintOrigin::Dropped, std::nullopt,
                       [&finished, file](const DispatchResult&) { finished.append(file); }});
    }
    // The first prints at once; the others wait until its pause after the file has passed.
    EXPECT_EQ(shell.takeCommandLines(), QStringList{lpr(QStringLiteral("Desk_1"), files[0])});
    // The first lpr has run, but its dispatch is not reported finished before the pause after it.
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(queue.isBusy());
    ASSERT_TRUE(spinUntil([&] { return !queue.isBusy(); }, 5000));
    // Callbacks ran in the order asked, and the later two files went to Desk_1 only after the spin
    // let the queue move on.
    EXPECT_EQ(finished, files);
    EXPECT_EQ(shell.takeCommandLines(), (QStringList{lpr(QStringLiteral("Desk_1"), files[1]),
                                                     lpr(QStringLiteral("Desk_1"), files[2])}));
}

// One row of the command table: an origin, a file name under "in/", an optional handed-in printer
// and size, and the exact lpr command expected.
struct LprCase {
    const char* name;
    PrintOrigin origin;
    const char* file;
    // The printer handed in with the dispatch (none: the settings' printer), and its size.
    const char* handedIn;
    // Read only when handedIn is set; the keyword is what appears after media= in the command.
    const char* sizeKeyword;
    // "{file}" stands for the file's path.
    const char* command;
};
// Lets googletest print a row by its name in failure messages instead of as raw bytes.
void PrintTo(const LprCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row gets a fresh Dispatch fixture, with its own fake shell and settings.
class DispatchLpr : public Dispatch, public ::testing::WithParamInterface<LprCase> {};

TEST_P(DispatchLpr, handsTheFileToCupsAsListed) {
    const LprCase& c = GetParam();
    // Set to false for every row, including the PDF rows, which all expect an lpr command.
    settings.setValue(QStringLiteral("IgnorePDFs"), false);
    const QString file = write(QStringLiteral("in/") + QString::fromLatin1(c.file), "label");
    std::optional<PrintTarget> target;
    if (c.handedIn) {
        // The description is looked up in the catalog loaded by the fixture; the ASSERT stops the
        // row if that lookup found nothing.
        target = PrintTarget{catalog.printer(QString::fromLatin1(c.handedIn)), nullptr};
        ASSERT_TRUE(target->printer);
        if (c.sizeKeyword)
            target->size = std::make_shared<const PaperSize>(
                QStringLiteral("2x1"), QString::fromLatin1(c.sizeKeyword), 2, 1);
    }
    // The watched folder is dispatched as a folder, everything else as the file.
    dispatch(c.origin == PrintOrigin::WatchFolder ? path(QStringLiteral("in")) : file, c.origin,
             target);
    // Exactly one command: the row's template with "{file}" replaced by the absolute path that
    // write() returned.
    EXPECT_EQ(shell.takeCommandLines(),
              QStringList{QString::fromLatin1(c.command).replace(QStringLiteral("{file}"), file)});
    // One printed file in the batch and no alert, so a row cannot pass by printing while also
    // reporting a problem.
    EXPECT_EQ(queue.batch().printedCount(), 1);
    EXPECT_TRUE(alerts.take().isEmpty());
}

// The row name becomes the test name, so a failing origin is visible in the test list.
INSTANTIATE_TEST_SUITE_P(
    Origins, DispatchLpr,
    ::testing::Values(LprCase{"droppedOnTheSettingsPrinter", PrintOrigin::Dropped, "label.zpl",
                              nullptr, nullptr, "lpr -P Desk_1 -l {file}"},
                      LprCase{"watchedOnTheSettingsPrinter", PrintOrigin::WatchFolder, "label.epl",
                              nullptr, nullptr, "lpr -P Desk_1 -l {file}"},
                      LprCase{"remoteJobOnItsOwnPrinter", PrintOrigin::RemoteJob, "label.tspl",
                              "Desk Two", nullptr, "lpr -P Desk_2 -l {file}"},
                      LprCase{"webRequestPdfFittedToItsSize", PrintOrigin::WebRequest, "label.pdf",
                              "Desk Two", "w144h72",
                              "lpr -P Desk_2 {file} -o fit-to-page -o media=w144h72"},
                      LprCase{"droppedPdfWithoutSizeOnThePrinterDefault", PrintOrigin::Dropped,
                              "label.pdf", nullptr, nullptr,
                              "lpr -P Desk_1 {file} -o fit-to-page"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// What became of the printed file: gone, moved into "done", or left where it was.
enum class Fate { Deleted, Moved, Kept };

// One row of the after-print table: the origin, the two settings that steer the file's fate, the
// fate expected, and the words the notification adds.
struct AfterPrintCase {
    const char* name;
    PrintOrigin origin;
    // Read by the rows for origins other than the watched folder: with it off, a dropped or web
    // file is kept and a remote job's file is deleted, whatever watchDelMove says.
    bool movDelDropped;
    int watchDelMove; // 0 deletes, 1 moves
    Fate fate;
    const char* told; // what the notification adds, "{done}" the folder moved to
};
// Prints the row by its name in googletest failure messages.
void PrintTo(const AfterPrintCase& c, std::ostream* os) {
    *os << c.name;
}

class DispatchAfterPrint : public Dispatch, public ::testing::WithParamInterface<AfterPrintCase> {};

// Each row sets the two settings and the move target, dispatches one label, and checks the file's
// place and the notification text together.
TEST_P(DispatchAfterPrint, printedFileIsDeletedMovedOrKeptByOrigin) {
    const AfterPrintCase& c = GetParam();
    const QString done = path(QStringLiteral("done"));
    // The move target is created before the dispatch, so a failed move in these rows cannot come
    // from a missing folder.
    QDir().mkpath(done);
    settings.setValue(QStringLiteral("movDelDropped"), c.movDelDropped);
    settings.setValue(QStringLiteral("watchDelMove"), c.watchDelMove);
    settings.setValue(QStringLiteral("watchMoveLocation"), done);
    const QString file = write(QStringLiteral("in/label.zpl"), "^XA^FDlabel^FS^XZ");
    dispatch(c.origin == PrintOrigin::WatchFolder ? path(QStringLiteral("in")) : file, c.origin);
    ASSERT_EQ(shell.takeCommandLines(), QStringList{lpr(QStringLiteral("Desk_1"), file)});
    // The file stays in "in" only in the rows whose fate is Kept.
    EXPECT_EQ(QFile::exists(file), c.fate == Fate::Kept);
    // A moved file keeps its bytes under its own name in "done"; for the other fates the same read
    // is expected to yield an empty array.
    EXPECT_EQ(readAll(done + QStringLiteral("/label.zpl")),
              c.fate == Fate::Moved ? QByteArray("^XA^FDlabel^FS^XZ") : QByteArray());
    EXPECT_TRUE(alerts.take().isEmpty());
    // Files do not vanish without a word.
    EXPECT_EQ(queue.batch().notificationBody(),
              QStringLiteral("label.zpl was sent to ") + DeskOne +
                  QString::fromLatin1(c.told).replace(QStringLiteral("{done}"), done));
}

// Worked from the rows: watched files follow watchDelMove (0 deletes, 1 moves); dropped and web
// files are kept unless movDelDropped is set; remote jobs are deleted unless movDelDropped is set,
// and with it set and watchDelMove 1 they are moved.
INSTANTIATE_TEST_SUITE_P(
    Origins, DispatchAfterPrint,
    ::testing::Values(AfterPrintCase{"watchedDeleted", PrintOrigin::WatchFolder, false, 0,
                                     Fate::Deleted, "; the file was deleted"},
                      AfterPrintCase{"watchedMoved", PrintOrigin::WatchFolder, false, 1,
                                     Fate::Moved, "; the file was moved to {done}"},
                      AfterPrintCase{"droppedKept", PrintOrigin::Dropped, false, 1, Fate::Kept, ""},
                      AfterPrintCase{"droppedMovedWhenAsked", PrintOrigin::Dropped, true, 1,
                                     Fate::Moved, "; the file was moved to {done}"},
                      AfterPrintCase{"droppedDeletedWhenAsked", PrintOrigin::Dropped, true, 0,
                                     Fate::Deleted, "; the file was deleted"},
                      AfterPrintCase{"remoteJobDeleted", PrintOrigin::RemoteJob, false, 1,
                                     Fate::Deleted, "; the file was deleted"},
                      AfterPrintCase{"remoteJobMovedWhenAsked", PrintOrigin::RemoteJob, true, 1,
                                     Fate::Moved, "; the file was moved to {done}"},
                      AfterPrintCase{"webRequestKept", PrintOrigin::WebRequest, false, 0,
                                     Fate::Kept, ""},
                      AfterPrintCase{"webRequestMovedWhenAsked", PrintOrigin::WebRequest, true, 1,
                                     Fate::Moved, "; the file was moved to {done}"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// "done" already holds a label.zpl, so the moved file must take another name built from the manual
// clock's time.
TEST_F(Dispatch, movedFileTakesTheClockTimeStampOnANameCollision) {
    const QString done = path(QStringLiteral("done"));
    // The earlier file's contents are checked after the move, so overwriting it would fail the
    // test.
    const QString earlier = write(QStringLiteral("done/label.zpl"), "earlier");
    settings.setValue(QStringLiteral("watchDelMove"), 1);
    settings.setValue(QStringLiteral("watchMoveLocation"), done);
    const QString label = write(QStringLiteral("watched/label.zpl"), "first");
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    EXPECT_FALSE(QFile::exists(label));
    EXPECT_EQ(readAll(earlier), QByteArray("earlier"));
    // The new name is the original name, a space, and the clock's time with dots between the hour,
    // minute and second.
    EXPECT_EQ(readAll(done + QStringLiteral("/label.zpl 2026-01-02 03.04.05")),
              QByteArray("first"));
    EXPECT_TRUE(alerts.take().isEmpty());

    // Another one of that name, dropped within the same second, finds both names taken: it stays.
    settings.setValue(QStringLiteral("movDelDropped"), true);
    // The clock has not moved, so the stamped name this file would get is the one the first move
    // already took.
    const QString dropped = write(QStringLiteral("dropped/label.zpl"), "second");
    dispatch(dropped, PrintOrigin::Dropped);
    // Both candidate names are taken, so the dropped file stays where it is, unchanged, and one
    // alert says so.
    EXPECT_EQ(readAll(dropped), QByteArray("second"));
    EXPECT_EQ(readAll(done + QStringLiteral("/label.zpl 2026-01-02 03.04.05")),
              QByteArray("first"));
    // The alert names the file, the folder it stays in, and the full stamped path it could not be
    // copied to.
    EXPECT_EQ(alerts.take(),
              QStringList{QStringLiteral("The printed file \"label.zpl\" stays in \"") +
                          path(QStringLiteral("dropped")) +
                          QStringLiteral("\": it could not be copied to \"") + done +
                          QStringLiteral("/label.zpl 2026-01-02 03.04.05\".")});
}

TEST_F(Dispatch, watchedFileYoungerThanASecondWaits) {
    // 500 ms old at the first look: too young to print, so the look sends nothing and the file
    // stays.
    const QString label = write(QStringLiteral("watched/label.zpl"), "young", 500);
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    EXPECT_TRUE(shell.takeCommandLines().isEmpty());
    EXPECT_TRUE(QFile::exists(label));

    // After 500 ms more the file is 1000 ms old; the second look prints it and, with the fixture's
    // settings, the file is gone afterwards.
    clock.advanceMs(500);
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    EXPECT_EQ(shell.takeCommandLines(), QStringList{lpr(QStringLiteral("Desk_1"), label)});
    EXPECT_FALSE(QFile::exists(label));
}

TEST_F(Dispatch, watchedFileChangedSinceTheLastLookWaitsForTheNextLook) {
    // The first look sees a young file and only notes it.
    const QString label = write(QStringLiteral("watched/label.zpl"), "being", 500);
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    // Old enough now, but not what it was at the last look: still being written, perhaps.
    write(QStringLiteral("watched/label.zpl"), "being written");
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    EXPECT_TRUE(shell.takeCommandLines().isEmpty());
    EXPECT_TRUE(QFile::exists(label));

    // Unchanged since the previous look, it prints now.
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    EXPECT_EQ(shell.takeCommandLines(), QStringList{lpr(QStringLiteral("Desk_1"), label)});
    EXPECT_FALSE(QFile::exists(label));
}

TEST_F(Dispatch, failedLprKeepsTheFileUncountedUntilItChanges) {
    const QString label = write(QStringLiteral("watched/label.zpl"), "refused");
    const QString command = lpr(QStringLiteral("Desk_1"), label);
    // The third argument makes the fake report this command as failed.
    shell.answer(command, QString(), false);
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    EXPECT_EQ(shell.takeCommandLines(), QStringList{command});
    // The refused file is left exactly as it was, and the batch does not count it.
    EXPECT_EQ(readAll(label), QByteArray("refused"));
    EXPECT_EQ(queue.batch().printedCount(), 0);

    // Unchanged, it is not tried again at every look.
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    // No lpr at all on this look: a failed file is skipped until it changes.
    EXPECT_TRUE(shell.takeCommandLines().isEmpty());

    // Changed, it is printed once it has held still for a look.
    shell.answer(command, QString());
    write(QStringLiteral("watched/label.zpl"), "accepted");
    // The first look after the change only notes the new contents, so nothing runs yet.
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    EXPECT_TRUE(shell.takeCommandLines().isEmpty());
    // The file held still since the last look, so it prints, is counted once and is removed.
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    EXPECT_EQ(shell.takeCommandLines(), QStringList{command});
    EXPECT_FALSE(QFile::exists(label));
    EXPECT_EQ(queue.batch().printedCount(), 1);
}

TEST_F(Dispatch, failedLprKeepsADroppedFileThatWouldBeDeleted) {
    // With this setting a printed dropped file would be moved or deleted; a refused one must stay,
    // bytes and all.
    settings.setValue(QStringLiteral("movDelDropped"), true);
    const QString label = write(QStringLiteral("label.zpl"), "refused");
    shell.answer(lpr(QStringLiteral("Desk_1"), label), QString(), false);
    dispatch(label, PrintOrigin::Dropped);
    EXPECT_EQ(readAll(label), QByteArray("refused"));
    EXPECT_EQ(queue.batch().printedCount(), 0);
}

TEST_F(Dispatch, batchEndRestoresThePreviousSelectionWithOneNotification) {
    // A printer that is not in the catalog, so the selection after the batch can only equal it if
    // the batch put it back.
    const auto before = std::make_shared<const PrinterInfo>(
        QStringLiteral("Before"), QStringLiteral("Before"), QString(), false, std::nullopt);
    const auto size =
        std::make_shared<const PaperSize>(QStringLiteral("2x1"), QStringLiteral("w144h72"), 2, 1);
    // The selection as it stands before the batch; the batch is expected to restore it when it
    // ends.
    BatchSelection& selection = queue.batch().selection();
    selection.setPrinter(before);
    selection.setSize(size);
    // Both dispatches fall within one batch; during it the selection shows the printer the files
    // went to.
    dispatch(write(QStringLiteral("a.zpl"), "a"), PrintOrigin::Dropped);
    dispatch(write(QStringLiteral("b.zpl"), "b"), PrintOrigin::Dropped);
    EXPECT_EQ(shell.takeCommandLines().size(), 2);
    ASSERT_TRUE(selection.printer());
    EXPECT_EQ(selection.printer()->description(), DeskOne);
    // Nothing is notified while the batch is still open.
    EXPECT_TRUE(notifier.take().isEmpty());

    // The batch closes after its pause; spinning on isOpen waits for that without a fixed sleep.
    ASSERT_TRUE(spinUntil([&] { return !selection.isOpen(); }, 3000));
    // shared_ptr equality compares the pointers, so the very objects set before the batch must be
    // back, not copies.
    EXPECT_EQ(selection.printer(), before);
    EXPECT_EQ(selection.size(), size);
    EXPECT_EQ(queue.batch().printedCount(), 0);
    // The batch is over and nothing is left to start another: its one notification is all.
    EXPECT_FALSE(queue.isBusy());
    // One notification for both files, title and body joined by " | " as the recorder keeps them.
    EXPECT_EQ(
        notifier.take(),
        QStringList{QStringLiteral("Document sent to printer | 2 files were sent to ") + DeskOne});
}

TEST_F(Dispatch, fileChangedWhilePrintingStaysAsNewWork) {
    const QString label = write(QStringLiteral("watched/label.zpl"), "first");
    // The writer comes back while lpr runs: what is there now was never printed.
    shell.setOnRun([&](const QStringList&) {
        QFile file(label);
        if (file.open(QIODevice::Append))
            file.write(" and more");
    });
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    EXPECT_EQ(shell.takeCommandLines(), QStringList{lpr(QStringLiteral("Desk_1"), label)});
    // The file was not deleted after printing, because its current contents were never printed; no
    // alert is raised either.
    EXPECT_EQ(readAll(label), QByteArray("first and more"));
    EXPECT_TRUE(alerts.take().isEmpty());
}

TEST_F(Dispatch, interactiveWorkGoesAheadOfWaitingWatchedFiles) {
    const QStringList watched = {write(QStringLiteral("watched/a.zpl"), "a"),
                                 write(QStringLiteral("watched/b.zpl"), "b"),
                                 write(QStringLiteral("watched/c.zpl"), "c")};
    const QString dropped = write(QStringLiteral("dropped.zpl"), "d");
    // Enqueued first; the first watched file goes at once, before the next enqueue.
    queue.enqueue(
        {FileItem(path(QStringLiteral("watched"))), PrintOrigin::WatchFolder, std::nullopt, {}});
    // The first watched file went at once; the dropped file comes before the next one.
    queue.enqueue({FileItem(dropped), PrintOrigin::Dropped, std::nullopt, {}});
    // The folder still has files waiting after the first one went.
    EXPECT_TRUE(queue.hasWatchFolderWork());
    ASSERT_TRUE(spinUntil([&] { return !queue.isBusy(); }, 5000));
    QStringList commands = shell.takeCommandLines();
    // Three watched files and one dropped file, each printed once.
    ASSERT_EQ(commands.size(), 4);
    // The dropped file is second: right after the watched file that was already under way, ahead
    // of the other watched ones.
    EXPECT_EQ(commands.takeAt(1), lpr(QStringLiteral("Desk_1"), dropped));
    QStringList expected;
    for (const QString& file : watched)
        expected.append(lpr(QStringLiteral("Desk_1"), file));
    // The folder's order comes from the file system, so the watched commands are compared sorted;
    // paths differing only in a, b, c sort as written.
    commands.sort();
    EXPECT_EQ(commands, expected);
}

TEST_F(Dispatch, resultCountsHandedOverFilesAndCarriesWhatTheUserWasTold) {
    // Two files in one folder, dispatched as one item; only the second is refused.
    const QString accepted = write(QStringLiteral("both/a.zpl"), "a");
    const QString refused = write(QStringLiteral("both/b.zpl"), "b");
    shell.answer(lpr(QStringLiteral("Desk_1"), refused), QString(), false);
    std::optional<DispatchResult> result;
    queue.enqueue({FileItem(path(QStringLiteral("both"))), PrintOrigin::Dropped, std::nullopt,
                   [&](const DispatchResult& r) { result = r; }});
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }, 5000));
    // Only the accepted file counts as handed over.
    EXPECT_EQ(result->handedOver, 1);

    // A description that is not in the catalog, so the dispatch has no printer to send to.
    settings.setValue(QStringLiteral("SelectedPrinter"), QStringLiteral("Gone"));
    result.reset();
    queue.enqueue({FileItem(accepted), PrintOrigin::Dropped, std::nullopt,
                   [&](const DispatchResult& r) { result = r; }});
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(result->handedOver, 0);
    // The result carries the same text the user was shown in the alert.
    EXPECT_EQ(result->problems, QStringList{QStringLiteral("Printer Not Connected")});
    EXPECT_EQ(alerts.take(), QStringList{QStringLiteral("Printer Not Connected")});
}

TEST_F(Dispatch, journalHoldsTheFileOnlyWhileItIsOnItsWayToCups) {
    const QString label = write(QStringLiteral("watched/label.zpl"), "^XA^XZ");
    QList<PrintJournal::Entry> during;
    // Reads the journal from its file with a separate instance while lpr runs, so this checks what
    // is on disk at that moment.
    shell.setOnRun([&](const QStringList&) {
        during =
            PrintJournal(QDir(folders.supportFolder()).filePath(QStringLiteral("journal.json")))
                .load();
    });
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    ASSERT_EQ(during.size(), 1);
    EXPECT_EQ(during[0].path, label);
    EXPECT_EQ(during[0].stage, PrintJournal::Stage::Submitting);
    EXPECT_EQ(during[0].queue, QStringLiteral("Desk_1"));
    // The identity the job will carry, recorded before lpr runs, and given to lpr.
    EXPECT_FALSE(during[0].submission.isEmpty());
    // The submission identity is recorded first and then passed to lpr as a word, so the job can
    // be matched to the journal entry later.
    EXPECT_TRUE(shell.commands().value(0).contains(QStringLiteral("skelvane-submission=") +
                                                   during[0].submission));
    EXPECT_EQ(during[0].origin, PrintOrigin::WatchFolder);
    // Once the dispatch is over, the journal file holds no entry.
    EXPECT_TRUE(PrintJournal(QDir(folders.supportFolder()).filePath(QStringLiteral("journal.json")))
                    .load()
                    .isEmpty());
}

TEST_F(Dispatch, printerIsChosenOnlyWhenThereIsAFileToPrint) {
    // With askPrinter on, every choice goes through the signal; the handler counts the times it
    // fires.
    settings.setValue(QStringLiteral("askPrinter"), true);
    int asked = 0;
    QObject::connect(&chooser, &PrinterChooser::choiceRequested, [&](PrinterChoiceModel& model) {
        ++asked;
        model.accept(false);
    });
    QDir().mkpath(path(QStringLiteral("empty")));
    // Three looks at an empty folder and a text file that is not a label: none of these asks for a
    // printer.
    for (int look = 0; look < 3; ++look)
        dispatch(path(QStringLiteral("empty")), PrintOrigin::WatchFolder);
    dispatch(write(QStringLiteral("notes.txt"), "not a label"), PrintOrigin::Dropped);
    EXPECT_EQ(asked, 0);
    dispatch(write(QStringLiteral("label.zpl"), "^XA^XZ"), PrintOrigin::Dropped);
    // Only the label file brings the question, once.
    EXPECT_EQ(asked, 1);
}

// Runs the events that are due now, and no more: nothing here waits on time.
void runDueEvents() {
    // Five rounds, so that events posted by the handlers of earlier events also run; processEvents
    // does not wait, so no timer that is not yet due fires.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
}

// lpr runs while the event thread goes on: the dispatch waits for its end as an event, with
// the file in the journal as "submitting", and only then takes the next file; work that arrives
// meanwhile goes ahead of the watched folder's next file, never into the middle of this one.
TEST_F(Dispatch, lprRunsWhileTheEventLoopGoesOnAndItsEndTakesTheNextFile) {
    write(QStringLiteral("watched/a.zpl"), "a");
    write(QStringLiteral("watched/b.zpl"), "b");
    const QString dropped = write(QStringLiteral("dropped.zpl"), "d");
    // Holds every lpr the fake starts until release(), so the dispatch stays in the middle of its
    // first file.
    shell.hold(true);
    bool finished = false;
    queue.enqueue({FileItem(path(QStringLiteral("watched"))), PrintOrigin::WatchFolder,
                   std::nullopt, [&finished](const DispatchResult&) { finished = true; }});
    bool ticked = false;
    // A zero timer fires after the events already queued, so one turn of the event loop has passed
    // once it ticks.
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    ASSERT_TRUE(spinUntil([&] { return ticked; }, 5000));
    // Only the first watched file's lpr was started; the queue waits on it instead of starting the
    // next.
    ASSERT_EQ(shell.heldCount(), 1);
    const QStringList first = shell.takeCommandLines();
    ASSERT_EQ(first.size(), 1);
    // "lpr -P Desk_1 -l path" split on spaces puts the path at section 4; section() returns from
    // there to the end, so a path with spaces stays whole.
    const QString firstFile = first[0].section(QLatin1Char(' '), 4);
    const QList<PrintJournal::Entry> during = journal.load();
    ASSERT_EQ(during.size(), 1);
    EXPECT_EQ(during[0].path, firstFile);
    EXPECT_EQ(during[0].stage, PrintJournal::Stage::Submitting);
    EXPECT_TRUE(queue.isBusy());

    // Arrives while the first file's lpr is held; the due events must not start it in the middle
    // of that file.
    queue.enqueue({FileItem(dropped), PrintOrigin::Dropped, std::nullopt, {}});
    runDueEvents();
    EXPECT_TRUE(shell.commands().isEmpty());
    EXPECT_FALSE(finished);
    // The held file is not removed before its lpr has ended.
    EXPECT_TRUE(QFile::exists(firstFile));

    shell.hold(false);
    // Releasing the held run lets the dispatch end its first file and go on.
    shell.release();
    ASSERT_TRUE(spinUntil([&] { return finished; }, 5000));
    QStringList rest = shell.takeCommandLines();
    ASSERT_EQ(rest.size(), 2);
    // The dropped file comes right after the held one, ahead of the second watched file.
    EXPECT_EQ(rest[0], lpr(QStringLiteral("Desk_1"), dropped));
    // The second command is for the other watched file, not the first one again.
    EXPECT_NE(rest[1], first[0]);
    EXPECT_FALSE(QFile::exists(firstFile));
    // Every file is done, so the journal holds nothing.
    EXPECT_TRUE(journal.load().isEmpty());
}

// With "askPrinter" on the dialog is shown and left to the event loop: the dispatch and the
// batch wait for the answer meanwhile, and the answer prints on the chosen printer.
TEST_F(Dispatch, printerChoiceIsAwaitedAsAnEventAndTheAnswerGoesOn) {
    settings.setValue(QStringLiteral("askPrinter"), true);
    PrinterChoiceModel* asked = nullptr;
    int asks = 0;
    // Keeps the model so the test can answer later; the handler itself leaves the question open.
    QObject::connect(&chooser, &PrinterChooser::choiceRequested, [&](PrinterChoiceModel& model) {
        asked = &model;
        ++asks;
    });
    const QString a = write(QStringLiteral("a.zpl"), "a");
    const QString b = write(QStringLiteral("b.zpl"), "b");
    int finished = 0;
    for (const QString& file : {a, b})
        queue.enqueue({FileItem(file), PrintOrigin::Dropped, std::nullopt,
                       [&finished](const DispatchResult&) { ++finished; }});
    // The question was asked within enqueue itself, before any event ran.
    ASSERT_TRUE(asked);
    bool ticked = false;
    // One turn of the event loop passes while the question is still unanswered, to show nothing
    // prints meanwhile.
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    ASSERT_TRUE(spinUntil([&] { return ticked; }, 5000));
    EXPECT_FALSE(shell.takeCommandLines().join(u'|').contains(QStringLiteral("lpr")));
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(queue.isBusy());
    // The batch stays open while it waits for the answer.
    EXPECT_TRUE(queue.batch().selection().isOpen());

    // The fake printers are no label printers for the dialog's list: chosen as its rows would.
    queue.batch().selection().setPrinter(catalog.printer(DeskTwo));
    // One answer serves both files: the question is not asked again, and both go to Desk_2.
    asked->accept(true);
    ASSERT_TRUE(spinUntil([&] { return finished == 2; }, 5000));
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(shell.takeCommandLines(),
              (QStringList{lpr(QStringLiteral("Desk_2"), a), lpr(QStringLiteral("Desk_2"), b)}));
}

// A cancelled choice ends that dispatch cleanly: its file is neither printed nor removed (a link's
// file would be deleted after printing), the journal keeps nothing, the result says so, and the
// queue goes on with the next file, which is asked about anew.
TEST_F(Dispatch, cancelledChoiceLeavesTheFileAloneAndTheNextFilePrints) {
    settings.setValue(QStringLiteral("askPrinter"), true);
    QList<PrinterChoiceModel*> asked;
    QObject::connect(&chooser, &PrinterChooser::choiceRequested,
                     [&](PrinterChoiceModel& model) { asked.append(&model); });
    const QString a = write(QStringLiteral("a.zpl"), "a");
    const QString b = write(QStringLiteral("b.zpl"), "b");
    std::optional<DispatchResult> first;
    std::optional<DispatchResult> second;
    // Enqueued as a remote job, which the title marks "(from a link)".
    queue.enqueue({FileItem(a), PrintOrigin::RemoteJob, std::nullopt,
                   [&first](const DispatchResult& result) { first = result; }});
    queue.enqueue({FileItem(b), PrintOrigin::Dropped, std::nullopt,
                   [&second](const DispatchResult& result) { second = result; }});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0]->title(), QStringLiteral("Print a.zpl (from a link)"));
    // The selection before the dialog; cancelling must put it back.
    const PrintTarget before = queue.batch().selection().current();
    queue.batch().selection().setPrinter(catalog.printer(DeskTwo));
    // Cancelling reports the result at once: first is checked right after, with no event loop in
    // between.
    asked[0]->cancel();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->cancelled);
    EXPECT_EQ(first->handedOver, 0);
    EXPECT_TRUE(first->problems.isEmpty());
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(journal.load().isEmpty());
    // What the user picked before cancelling is not left behind in the batch.
    EXPECT_EQ(queue.batch().selection().current(), before);

    // The next file is asked about anew, after the event loop has run.
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 2; }, 5000));
    EXPECT_EQ(asked[1]->title(), QStringLiteral("Print b.zpl"));
    queue.batch().selection().setPrinter(catalog.printer(DeskTwo));
    asked[1]->accept(false);
    ASSERT_TRUE(spinUntil([&] { return second.has_value(); }, 5000));
    EXPECT_FALSE(second->cancelled);
    EXPECT_EQ(second->handedOver, 1);
    // The dialog reads the printers again meanwhile: only the lpr commands count here.
    QStringList commands = shell.takeCommandLines();
    // Keeps only the lpr lines, dropping the printer readings the dialog ran.
    commands.removeIf([](const QString& line) { return !line.startsWith(u"lpr "); });
    EXPECT_EQ(commands, QStringList{lpr(QStringLiteral("Desk_2"), b)});
    // The cancelled remote job's file is still there after the queue has moved on.
    EXPECT_TRUE(QFile::exists(a));
}

// Declined watched files wait until they change: otherwise the dialog would be back at every
// look. The title counts the other files the answer covers.
TEST_F(Dispatch, cancelledWatchedFilesAreNotAskedAboutAgainUntilTheyChange) {
    settings.setValue(QStringLiteral("askPrinter"), true);
    QStringList titles;
    // Records each title and cancels at once, so every question is declined.
    QObject::connect(&chooser, &PrinterChooser::choiceRequested, [&](PrinterChoiceModel& model) {
        titles.append(model.title());
        model.cancel();
    });
    const QString a = write(QStringLiteral("watched/a.zpl"), "a");
    write(QStringLiteral("watched/b.zpl"), "b");
    write(QStringLiteral("watched/c.zpl"), "c");
    // Three looks, but the files declined on the first look are not asked about again on the next
    // two.
    for (int look = 0; look < 3; ++look)
        dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    ASSERT_EQ(titles.size(), 1);
    // The folder's files come in the order the file system gives them.
    EXPECT_TRUE(QRegularExpression::fromWildcard(
                    QStringLiteral("Print ?.zpl and 2 more files (from the watched folder)"))
                    .match(titles[0])
                    .hasMatch())
        << titles[0].toStdString();
    EXPECT_FALSE(shell.takeCommandLines().join(u'|').contains(QStringLiteral("lpr")));
    // Declined files are neither printed nor removed.
    EXPECT_EQ(QDir(path(QStringLiteral("watched"))).entryList(QDir::Files).size(), 3);

    // Only a changes; b and c stay declined.
    write(QStringLiteral("watched/a.zpl"), "changed a");
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    // The first look after the change notes the new contents; the one after it asks, which is why
    // there are two titles now.
    dispatch(path(QStringLiteral("watched")), PrintOrigin::WatchFolder);
    EXPECT_EQ(titles.size(), 2);
    // The new title names only a, because b and c are still declined and unchanged.
    EXPECT_EQ(titles.value(1), QStringLiteral("Print a.zpl (from the watched folder)"));
    EXPECT_TRUE(QFile::exists(a));
}

// Where nobody can answer (no display, the service unit), the dialog never comes: the settings'
// printer is used, and a missing one is told as without "askPrinter".
TEST_F(Dispatch, withNobodyToAskTheSettingsPrinterIsUsed) {
    settings.setValue(QStringLiteral("askPrinter"), true);
    // With asking turned off, the askPrinter setting is passed over and the settings' printer
    // decides.
    chooser.setCanAsk(false);
    int asks = 0;
    QObject::connect(&chooser, &PrinterChooser::choiceRequested,
                     [&asks](PrinterChoiceModel&) { ++asks; });
    const QString label = write(QStringLiteral("label.zpl"), "^XA^XZ");
    dispatch(label, PrintOrigin::Dropped);
    EXPECT_EQ(shell.takeCommandLines(), QStringList{lpr(QStringLiteral("Desk_1"), label)});

    settings.setValue(QStringLiteral("SelectedPrinter"), QStringLiteral("Gone"));
    // The settings' printer is missing, so nothing is sent and the usual alert is raised; still no
    // question.
    dispatch(label, PrintOrigin::Dropped);
    EXPECT_TRUE(shell.takeCommandLines().isEmpty());
    EXPECT_EQ(alerts.take(), QStringList{QStringLiteral("Printer Not Connected")});
    EXPECT_EQ(asks, 0);
}

TEST_F(Dispatch, notificationNamesThePrinterTheFilesWentTo) {
    settings.setValue(QStringLiteral("showNotifications"), true);
    // The printer is handed in with the dispatch and differs from the settings' printer.
    dispatch(write(QStringLiteral("a.zpl"), "a"), PrintOrigin::RemoteJob,
             PrintTarget{catalog.printer(DeskTwo), nullptr});
    // Something else selects another printer before the batch ends.
    queue.batch().selection().setPrinter(catalog.printer(DeskOne));
    ASSERT_TRUE(spinUntil([&] { return !queue.batch().selection().isOpen(); }, 3000));
    // Names Desk Two, and the remote job's file was deleted, as the after-print table has it.
    EXPECT_EQ(notifier.take(),
              QStringList{QStringLiteral("Document sent to printer | a.zpl was sent to ") +
                          DeskTwo + QStringLiteral("; the file was deleted")});
}

// CUPS can give up on a job (here its filter fails at once) before the batch's second is over:
// the user still hears of the job first, and of its failure after.
TEST_F(Dispatch, failureOfAJobIsToldAfterItsSent) {
    settings.setValue(QStringLiteral("showNotifications"), true);
    CupsJobs cups{shell, folders.root()};
    JobTracker tracker{cups,     shell, notifier,
                       settings, clock, QDir(folders.root()).filePath(QStringLiteral("Jobs"))};
    // Polls every 10 ms, so the failed job is found well before the batch's pause ends.
    tracker.setPollInterval(10);
    queue.setTracker(&tracker);
    const QString request = QDir(folders.root()).filePath(QStringLiteral("job-status.test"));
    // When lpr runs, the fake gets the job-status answer whose row carries the submission identity
    // of that lpr, which is only known at this point.
    shell.setOnRun([&](const QStringList& words) {
        const QStringList identity = words.filter(QStringLiteral("skelvane-submission="));
        // Only an lpr carrying an identity sets up the answer; other commands pass by.
        if (words.value(0) != QLatin1String("lpr") || identity.isEmpty())
            return;
        shell.answer(QStringLiteral("ipptool -c -T 10 -d first=1 %1 %2")
                         .arg(CupsJobs::queueUri(QStringLiteral("Desk_1")), request),
                     QStringLiteral("job-id,job-state,time-at-creation,job-state-reasons,"
                                    "job-printer-state-message,skelvane-submission\n"
                                    "7,aborted,1,document-format-error,Filter failed,%1\n"
                                    "printer-state,printer-state-reasons,printer-state-message\n"
                                    "idle,none,\n")
                         .arg(identity.constFirst().section(QLatin1Char('='), 1)));
    });
    dispatch(write(QStringLiteral("a.zpl"), "a"), PrintOrigin::Dropped);
    // The tracker sees the job fail while the batch is still open.
    ASSERT_TRUE(spinUntil([&] {
        return !tracker.recent().isEmpty() &&
               tracker.recent().constFirst().state == TrackedJob::State::Failed;
    }));
    // The failure is not told before the batch's own notification.
    EXPECT_TRUE(notifier.take().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !queue.batch().selection().isOpen(); }, 3000));
    // After the batch ends, first the sent notification, then the failure naming the file and the
    // printer.
    EXPECT_EQ(
        notifier.take(),
        (QStringList{QStringLiteral("Document sent to printer | a.zpl was sent to ") + DeskOne,
                     QStringLiteral("The file could not be converted | a.zpl on '") + DeskOne +
                         QStringLiteral("'\nCUPS could not convert the file for this "
                                        "printer.")}));
    // Unhooks the tracker, which is a local of this test and goes before the fixture's queue does.
    queue.setTracker(nullptr);
}

} // namespace
