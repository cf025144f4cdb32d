// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery on a fake shell: what PrinterCatalog asks the CUPS tools and what it makes of their
// answers. The same against a real CUPS server is in the discovery integration test.
#include "platform/ShellQuote.h"
#include "printers/PrinterCatalog.h"
#include "printers/PrinterTableLoad.h"
#include "support/CatalogLoading.h"
#include "support/EventLoop.h"
#include "support/FakeShellRunner.h"
#include "support/QtPrinters.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Tests PrinterCatalog discovery against FakeShellRunner answers that mimic lpstat -v and
// lpoptions, checking which commands it runs, the table it builds, its PPD lookup, and the
// paper-size and printer listings it offers. Queue describes one fake CUPS queue, and offer
// registers the lpstat line and the two lpoptions answers for each queue. Discovery bundles
// throwaway folders, CUPS_SERVERROOT pointed into them, the fake shell and a catalog on it.
// HeldShell keeps every started command pending, so a test decides when each one ends and in what
// order, and can watch how many run at once.
struct Queue {
    QString name;
    QString description;
    QString resolutions; // the Resolution choices, the default marked with "*"; empty: no option
    bool driverMarker = true;
};

// Builds the command line that FakeShellRunner answers: words joined by single spaces, with no
// quoting, plus "-l" for the option listing.
QString lpoptionsCommand(const QString& queue, bool listing) {
    return QStringLiteral("lpoptions -p ") + queue + (listing ? QStringLiteral(" -l") : QString());
}

// Answers lpstat and lpoptions as CUPS does for these queues.
void offer(FakeShellRunner& shell, const QList<Queue>& queues) {
    // One "device for NAME:" line per queue, in the given order, which is the order the table is
    // expected to keep.
    QString lpstat;
    for (const Queue& q : queues) {
        lpstat += QStringLiteral("device for %1: socket://127.0.0.1:9100\n").arg(q.name);
        // lpoptions quotes a value only when it has to.
        const QString info = q.description.contains(QLatin1Char(' '))
                                 ? QLatin1Char('\'') + q.description + QLatin1Char('\'')
                                 : q.description;
        // printer-info sits between other options, so the description parser must pick it out of
        // the line.
        shell.answer(lpoptionsCommand(q.name, false),
                     QStringLiteral("copies=1 device-uri=socket://127.0.0.1:9100 printer-info=") +
                         info + QStringLiteral(" printer-is-shared=false\n"));
        // Every listing starts with a starred PageSize line, so the resolution and marker parsers
        // must look past it.
        QString listing = QStringLiteral("PageSize/Media Size: *w288h432 w162h90 w144h72\n");
        // An empty resolutions string leaves out the Resolution option, so the printer has no
        // resolution.
        if (!q.resolutions.isEmpty())
            listing +=
                QStringLiteral("Resolution/Resolution: ") + q.resolutions + QLatin1Char('\n');
        // Queues built with driverMarker false get no marker line and so no label driver.
        if (q.driverMarker)
            listing += QStringLiteral("QuillmereLabelV1/Quillmere label driver: *Yes\n");
        shell.answer(lpoptionsCommand(q.name, true), listing);
    }
    // lpstat lists every queue offered, so a later offer replaces the whole list.
    shell.answer(QStringLiteral("lpstat -v"), lpstat);
}

// Points an environment variable elsewhere while it lives.
class EnvironmentVariable {
public:
    // The previous state is read before qputenv overwrites it.
    EnvironmentVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    // A variable that was unset goes back to unset, not to an empty value, so code that tests
    // whether it is set sees the old state.
    ~EnvironmentVariable() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // Copying is deleted so that the restore in the destructor runs only once.
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object; callers pass string
    // literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Holds every command started until the test ends it, then answers as `answers` would.
class HeldShell final : public ShellRunner {
public:
    // Answers come from the referenced FakeShellRunner, which must outlive this shell.
    explicit HeldShell(FakeShellRunner& answers) : m_answers(answers) {}

    // Nothing runs here: the command is only queued, and the peak queue length is updated.
    void start(const QStringList& words, QObject* context, ShellCallback done) override {
        m_running.append({words, context, std::move(done)});
        m_mostRunning = std::max(m_mostRunning, m_running.size());
    }

    qsizetype runningCount() const { return m_running.size(); }
    qsizetype mostRunning() const { return m_mostRunning; }
    // Each pending command joined by spaces, in start order, for comparing against expected lines.
    QStringList runningLines() const {
        QStringList lines;
        for (const Command& command : m_running)
            lines.append(command.words.join(QLatin1Char(' ')));
        return lines;
    }
    // Takes the command out of the queue, answers it at once from m_answers, and calls back only
    // if the context pointer is still non-null; QPointer clears itself when its object is
    // destroyed.
    void end(qsizetype index) {
        const Command command = m_running.takeAt(index);
        const ShellResult result = m_answers.run(command.words);
        if (command.context)
            command.done(result);
    }

private:
    // A pending command with its words, the object that must still exist when it ends, and its
    // callback.
    struct Command {
        QStringList words;
        QPointer<QObject> context;
        ShellCallback done;
    };
    FakeShellRunner& m_answers;
    QList<Command> m_running;
    // Highest number of commands pending at the same time, to check the catalog's bound.
    qsizetype m_mostRunning = 0;
};

// Private driver folders (TestFolders) and a CUPS ppd folder of the test's own.
struct Discovery {
    // folders is declared before cupsRoot, so it is built first and folders.root() is valid here;
    // CUPS_SERVERROOT then points at root/cups for the catalog's CUPS ppd lookup.
    Discovery()
        : cupsRoot("CUPS_SERVERROOT",
                   QDir(folders.root()).filePath(QStringLiteral("cups")).toUtf8()) {
        // The driver folder must exist, or the CUPS folder is not consulted either (see
        // withoutADriverFolderCupsIsNotConsulted).
        QDir().mkpath(folders.driverFolder());
    }
    QString cupsPpdFolder() const {
        return QDir(folders.root()).filePath(QStringLiteral("cups/ppd"));
    }
    // The shipped five-size PPD, or an empty string if it cannot be opened.
    QString realPpd() const {
        QFile ppd(QStringLiteral(SKELVANE_SOURCE_DIR "/resources/driver/quillmere-zpl-203.ppd"));
        return ppd.open(QIODevice::ReadOnly) ? QString::fromUtf8(ppd.readAll()) : QString();
    }
    // Writes a copy of the real PPD under the folders' root and returns its full path, so every
    // installed PPD offers the same five sizes.
    QString installPpd(const QString& relativePath) const {
        return folders.writeFile(relativePath, realPpd().toUtf8());
    }

    TestFolders folders;
    EnvironmentVariable cupsRoot;
    // shell is declared before catalog, so the catalog is built on a fake shell that already
    // exists.
    FakeShellRunner shell;
    PrinterCatalog catalog{shell};
};

// Expected order: one lpstat -v, then for each queue lpoptions -p NAME and lpoptions -p NAME -l,
// with the queue name passed as one word however odd it is.
TEST(PrinterCatalog, reloadAsksLpstatThenLpoptionsTwicePerQueue) {
    Discovery d;
    const QString odd = QStringLiteral("Skel;Print&$x|y");
    offer(d.shell, {{QStringLiteral("Desk_A"), QStringLiteral("Desk"), QString()},
                    {odd, QStringLiteral("Odd Queue Desk"), QString()}});
    loadPrinters(d.catalog);
    const QList<QStringList> expected = {
        {QStringLiteral("lpstat"), QStringLiteral("-v")},
        {QStringLiteral("lpoptions"), QStringLiteral("-p"), QStringLiteral("Desk_A")},
        {QStringLiteral("lpoptions"), QStringLiteral("-p"), QStringLiteral("Desk_A"),
         QStringLiteral("-l")},
        {QStringLiteral("lpoptions"), QStringLiteral("-p"), odd},
        {QStringLiteral("lpoptions"), QStringLiteral("-p"), odd, QStringLiteral("-l")},
    };
    EXPECT_EQ(d.shell.commands(), expected);
    // The queue name stays one word on the command line.
    EXPECT_EQ(Shell::commandLine(expected[4]), QStringLiteral("lpoptions -p 'Skel;Print&$x|y' -l"));
    // Printers are found by description; the queue name comes from the lpstat line.
    ASSERT_TRUE(d.catalog.printer(QStringLiteral("Odd Queue Desk")));
    EXPECT_EQ(d.catalog.printer(QStringLiteral("Odd Queue Desk"))->queueName(), odd);
}

// Many queues: a few lpoptions at a time, answers in any order, a reload asked meanwhile joins the
// running one, and readers see the old table whole until the new one is complete.
TEST(PrinterCatalog, reloadRunsAFewCommandsAtOnceAndSwapsTheTableWhole) {
    Discovery d;
    HeldShell held(d.shell);
    // A second catalog on the held shell, so each command ends only when the test chooses;
    // d.catalog plays no part here.
    PrinterCatalog catalog(held);
    int reloads = 0;
    QObject::connect(&catalog, &PrinterCatalog::reloaded, [&reloads] { ++reloads; });
    QList<Queue> queues;
    // Twenty queues make forty lpoptions commands, so the load must queue them.
    for (int i = 0; i < 20; ++i)
        queues.append({QStringLiteral("Q%1").arg(i), QStringLiteral("Desk %1").arg(i),
                       QStringLiteral("*203dpi")});
    // Ends running commands, the last started first, until the reading is over; the table stays
    // whole meanwhile.
    const auto endAll = [&](int reloadsWanted, qsizetype tableMeanwhile) {
        // Each step turns the event loop so the load can start its next command, checks that the
        // visible table still has its old size, then ends the newest pending command, so answers
        // arrive in reverse start order; 1000 steps keep a stuck load from hanging the test.
        for (int step = 0; step < 1000 && reloads < reloadsWanted; ++step) {
            QCoreApplication::processEvents();
            EXPECT_EQ(catalog.table().count(), tableMeanwhile);
            if (held.runningCount() > 0)
                held.end(held.runningCount() - 1);
        }
    };
    // First load: two queues, and the table starts empty.
    offer(d.shell, queues.mid(0, 2));
    catalog.reload();
    // Nothing has been answered yet, so the catalog is not loaded.
    EXPECT_FALSE(catalog.isLoaded());
    endAll(1, 0);
    ASSERT_EQ(reloads, 1);
    ASSERT_EQ(catalog.table().count(), 2);

    // Second load: all twenty queues, while the two-row table stays in place.
    offer(d.shell, queues);
    catalog.reload();
    // A reload asked for while one is running joins it, so only one lpstat is pending.
    catalog.reload();
    EXPECT_EQ(held.runningLines(), QStringList{QStringLiteral("lpstat -v")});
    held.end(0);
    // One start per turn of the event loop, up to the bound.
    EXPECT_EQ(held.runningCount(), 1);
    // spinUntil runs the event loop until the number of pending commands reaches the bound.
    EXPECT_TRUE(
        spinUntil([&] { return held.runningCount() == PrinterTableLoad::MaxRunning; }, 1000));
    // The table keeps its two rows until the twenty-row table replaces it in one step.
    endAll(2, 2);
    EXPECT_EQ(reloads, 2);
    // The peak equals the bound: the load filled it and never went past it.
    EXPECT_EQ(held.mostRunning(), PrinterTableLoad::MaxRunning);
    QList<QString> expected;
    for (const Queue& queue : queues)
        expected.append(queue.description);
    // Rows follow lpstat order even though the answers came back in reverse.
    EXPECT_EQ(catalog.table().descriptions(), expected);
    EXPECT_EQ(catalog.printer(QStringLiteral("Desk 17"))->queueName(), QStringLiteral("Q17"));
    EXPECT_TRUE(catalog.printer(QStringLiteral("Desk 17"))->hasLabelDriver());
}

TEST(PrinterCatalog, tableHoldsWhatTheQueuesSay) {
    Discovery d;
    // The file is named as Ppd::fileName names "Shipping Desk - 4", inside the driver folder, so
    // the desk printer should find it.
    const QString deskPpd = d.installPpd(QStringLiteral("data/Quillmere/PPDS/ShippingDesk4.PPD"));
    offer(d.shell,
          {{QStringLiteral("Back"), QStringLiteral("Backroom"), QStringLiteral("*203dpi")},
           {QStringLiteral("Desk_A"), QStringLiteral("Shipping Desk - 4"),
            QStringLiteral("203dpi *300dpi")},
           {QStringLiteral("Lab"), QStringLiteral("Front - Labeller"), QStringLiteral("*203dpi")},
           {QStringLiteral("Twin1"), QStringLiteral("Twin"), QStringLiteral("*203dpi")},
           {QStringLiteral("Plain"), QStringLiteral("No Driver"), QString(), false},
           {QStringLiteral("Twin2"), QStringLiteral("Twin"), QStringLiteral("*300dpi")},
           {QStringLiteral("Umlaut"), QStringLiteral("Lager Süd: 2"), QStringLiteral("*203dpi")}});
    int reloads = 0;
    QObject::connect(&d.catalog, &PrinterCatalog::reloaded, [&] { ++reloads; });
    loadPrinters(d.catalog);
    EXPECT_EQ(reloads, 1);
    // The second "Twin" queue replaces the first and takes its place at the end.
    EXPECT_EQ(d.catalog.table().descriptions(),
              QList<QString>({QStringLiteral("Backroom"), QStringLiteral("Shipping Desk - 4"),
                              QStringLiteral("Front - Labeller"), QStringLiteral("No Driver"),
                              QStringLiteral("Twin"), QStringLiteral("Lager Süd: 2")}));

    // The lookup ignores letter case.
    const PrinterRef desk = d.catalog.printer(QStringLiteral("shipping desk - 4"));
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->queueName(), QStringLiteral("Desk_A"));
    EXPECT_TRUE(desk->hasLabelDriver());
    // The starred choice wins, and its number is also given as dots per inch.
    EXPECT_EQ(desk->resolution(), QStringLiteral("300dpi"));
    EXPECT_EQ(desk->dotsPerInch(), 300);
    EXPECT_EQ(desk->ppdPath(), deskPpd);

    EXPECT_EQ(d.catalog.printer(QStringLiteral("Backroom"))->resolution(),
              QStringLiteral("203dpi"));
    // The "- Labeller" suffix denies the label driver even though the listing has the marker.
    EXPECT_FALSE(d.catalog.printer(QStringLiteral("Front - Labeller"))->hasLabelDriver());
    EXPECT_EQ(d.catalog.printer(QStringLiteral("Twin"))->queueName(), QStringLiteral("Twin2"));
    EXPECT_EQ(d.catalog.printer(QStringLiteral("lager süd: 2"))->queueName(),
              QStringLiteral("Umlaut"));

    // No marker line, no Resolution option and no installed PPD leave all three fields empty.
    const PrinterRef plain = d.catalog.printer(QStringLiteral("No Driver"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasLabelDriver());
    EXPECT_TRUE(plain->resolution().isEmpty());
    EXPECT_FALSE(plain->ppdPath());
}

TEST(PrinterCatalog, failingLpoptionsLeavesThatQueueBareAndTheOthersWhole) {
    Discovery d;
    offer(d.shell,
          {{QStringLiteral("Desk_A"), QStringLiteral("Desk"), QStringLiteral("*203dpi")},
           {QStringLiteral("Gone"), QStringLiteral("Gone Desk"), QStringLiteral("*203dpi")},
           {QStringLiteral("Back"), QStringLiteral("Backroom"), QStringLiteral("*300dpi")}});
    // The third argument makes the answer a failed run.
    d.shell.answer(lpoptionsCommand(QStringLiteral("Gone"), false), QString(), false);
    d.shell.answer(lpoptionsCommand(QStringLiteral("Gone"), true), QString(), false);
    loadPrinters(d.catalog);
    // The failing queue keeps its row and place with an empty description, and the queues after it
    // still load.
    EXPECT_EQ(d.catalog.table().descriptions(),
              QList<QString>({QStringLiteral("Desk"), QString(), QStringLiteral("Backroom")}));
    // Reached by position, since an empty description cannot be looked up.
    const PrinterRef gone = d.catalog.table().printers().at(1);
    EXPECT_EQ(gone->queueName(), QStringLiteral("Gone"));
    EXPECT_FALSE(gone->hasLabelDriver());
    EXPECT_TRUE(gone->resolution().isEmpty());
    EXPECT_FALSE(gone->ppdPath());
    EXPECT_EQ(d.catalog.printer(QStringLiteral("Backroom"))->resolution(),
              QStringLiteral("300dpi"));
}

TEST(PrinterCatalog, failingLpstatEmptiesTheTableWhileHeldPrintersStay) {
    Discovery d;
    offer(d.shell, {{QStringLiteral("Desk_A"), QStringLiteral("Desk"), QStringLiteral("*203dpi")}});
    loadPrinters(d.catalog);
    const PrinterRef held = d.catalog.printer(QStringLiteral("Desk"));
    ASSERT_TRUE(held);
    // Clears the recorded commands so that only those of the second load are checked below.
    d.shell.takeCommandLines();
    d.shell.answer(QStringLiteral("lpstat -v"), QString(), false);
    // When lpstat fails, the table is emptied and no lpoptions run.
    loadPrinters(d.catalog);
    EXPECT_TRUE(d.catalog.table().isEmpty());
    EXPECT_FALSE(d.catalog.contains(QStringLiteral("Desk")));
    EXPECT_EQ(d.shell.takeCommandLines(), QStringList{QStringLiteral("lpstat -v")});
    // A batch that holds the printer goes on with it.
    EXPECT_EQ(held->queueName(), QStringLiteral("Desk_A"));
}

TEST(PrinterCatalog, ppdsAreLookedUpInTheDriverFoldersThenInCups) {
    Discovery d;
    // The user's driver folder, then the system's, then CUPS's; letter case aside.
    const QString user = d.installPpd(QStringLiteral("data/Quillmere/PPDS/shippingdesk4.ppd"));
    // The system folder holds the same name too, but the user's folder is searched first.
    d.installPpd(QStringLiteral("system-data/Quillmere/PPDS/ShippingDesk4.PPD"));
    const QString system = d.installPpd(QStringLiteral("system-data/Quillmere/PPDS/Backroom.PPD"));
    // Under CUPS_SERVERROOT as Discovery sets it, this is the CUPS ppd folder, which is searched
    // last.
    const QString cups = d.installPpd(QStringLiteral("cups/ppd/FrontDesk.PPD"));
    offer(d.shell, {{QStringLiteral("Desk_A"), QStringLiteral("Shipping Desk - 4"), QString()},
                    {QStringLiteral("Back"), QStringLiteral("Backroom"), QString()},
                    {QStringLiteral("Front"), QStringLiteral("Front Desk"), QString()},
                    {QStringLiteral("Away"), QStringLiteral("Nowhere"), QString()},
                    {QStringLiteral("Up"), QStringLiteral("../cups/ppd/FrontDesk"), QString()}});
    loadPrinters(d.catalog);
    EXPECT_EQ(d.catalog.printer(QStringLiteral("Shipping Desk - 4"))->ppdPath(), user);
    EXPECT_EQ(d.catalog.printer(QStringLiteral("Backroom"))->ppdPath(), system);
    EXPECT_EQ(d.catalog.printer(QStringLiteral("Front Desk"))->ppdPath(), cups);
    // No file with this name in any folder gives no path.
    EXPECT_FALSE(d.catalog.printer(QStringLiteral("Nowhere"))->ppdPath());
    // A description cannot lead the lookup out of the folders.
    EXPECT_FALSE(d.catalog.printer(QStringLiteral("../cups/ppd/FrontDesk"))->ppdPath());
}

TEST(PrinterCatalog, withoutADriverFolderCupsIsNotConsulted) {
    Discovery d;
    // With the driver folder gone, the CUPS folder is skipped as well, although the PPD is there.
    QDir(d.folders.driverFolder()).removeRecursively();
    d.installPpd(QStringLiteral("cups/ppd/FrontDesk.PPD"));
    offer(d.shell, {{QStringLiteral("Front"), QStringLiteral("Front Desk"), QString()}});
    loadPrinters(d.catalog);
    EXPECT_FALSE(d.catalog.printer(QStringLiteral("Front Desk"))->ppdPath());
}

TEST(PrinterCatalog, sizesComeFromThePpdOfThePrinter) {
    Discovery d;
    d.installPpd(QStringLiteral("data/Quillmere/PPDS/Desk.PPD"));
    offer(d.shell, {{QStringLiteral("Desk_q"), QStringLiteral("Desk"), QStringLiteral("*203dpi")},
                    {QStringLiteral("Bare_q"), QStringLiteral("Bare"), QStringLiteral("*203dpi")}});
    loadPrinters(d.catalog);

    // Sizes are looked up by description, ignoring letter case, and come from the printer's PPD.
    const auto sizes = d.catalog.paperSizes(QStringLiteral("desk"));
    ASSERT_TRUE(sizes);
    EXPECT_EQ(sizes->size(), 5);
    // Keywords match ignoring letter case; the name is returned as the PPD spells it.
    const PaperSizeRef small =
        d.catalog.sizeByKeyword(QStringLiteral("Desk"), QStringLiteral("W144H72"));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->name(), QStringLiteral("2.00x1.00"));
    EXPECT_FALSE(d.catalog.sizeByKeyword(QStringLiteral("Desk"), QStringLiteral("w1h1")));

    // Row 0 is selected when no size matches, so sizes sit one row lower: w144h72 is third in the
    // PPD (index 2) and so row 3.
    SizeListing listing = d.catalog.sizeRows(QStringLiteral("desk"), QStringLiteral("W144H72"));
    EXPECT_TRUE(listing.enabled);
    EXPECT_TRUE(listing.hasRows);
    EXPECT_EQ(listing.sizes.size(), 5);
    EXPECT_EQ(listing.selectedRow, 3);
    ASSERT_TRUE(listing.selectedSize);
    EXPECT_EQ(listing.selectedSize->keyword(), QStringLiteral("w144h72"));

    // An unknown keyword and no keyword at all both fall back to row 0 with no size.
    for (const std::optional<QString>& wanted :
         {std::optional<QString>(QStringLiteral("w1h1")), std::optional<QString>()}) {
        listing = d.catalog.sizeRows(QStringLiteral("Desk"), wanted);
        EXPECT_EQ(listing.selectedRow, 0);
        EXPECT_FALSE(listing.selectedSize);
    }

    // A printer without a PPD gets a disabled list with no rows and no sizes.
    listing = d.catalog.sizeRows(QStringLiteral("Bare"), QStringLiteral("w144h72"));
    EXPECT_FALSE(listing.enabled);
    EXPECT_FALSE(listing.hasRows);
    EXPECT_FALSE(d.catalog.paperSizes(QStringLiteral("Bare")));
    // An unknown description behaves the same way.
    EXPECT_FALSE(d.catalog.sizeRows(QStringLiteral("Gone"), std::nullopt).enabled);
    EXPECT_FALSE(d.catalog.paperSizes(QStringLiteral("Gone")));
}

TEST(PrinterCatalog, labelPrintersListOnlyQueuesOnTheDriver) {
    Discovery d;
    offer(d.shell, {{QStringLiteral("Back"), QStringLiteral("Backroom"), QStringLiteral("*203dpi")},
                    {QStringLiteral("Plain"), QStringLiteral("No Driver"), QString(), false},
                    {QStringLiteral("Lab"), QStringLiteral("Front - Labeller"), QString()},
                    {QStringLiteral("Desk_A"), QStringLiteral("Desk"), QStringLiteral("*300dpi")}});
    loadPrinters(d.catalog);
    // Keeps only printers with the driver marker and no "- Labeller" suffix: Backroom and Desk
    // remain, while No Driver and Front - Labeller are dropped.
    const PrinterListing listing = d.catalog.labelPrinters(QStringLiteral("DESK"));
    ASSERT_EQ(listing.printers.size(), 2);
    EXPECT_EQ(listing.printers[0]->description(), QStringLiteral("Backroom"));
    EXPECT_EQ(listing.printers[1]->description(), QStringLiteral("Desk"));
    // Rows count from 1 here too: "DESK" matches Desk at index 1, which is row 2.
    EXPECT_EQ(listing.selectedRow, 2);
    // A printer that is not listed selects row 0.
    EXPECT_EQ(d.catalog.labelPrinters(QStringLiteral("No Driver")).selectedRow, 0);
}

} // namespace
