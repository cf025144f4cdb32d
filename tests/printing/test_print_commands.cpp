// SPDX-License-Identifier: GPL-3.0-or-later
// Print commands end to end: the private CUPS server, a queue with the project's PPD and a raw
// printer on loopback that records the bytes it receives.
#include "app/App.h"
#include "app/SettingsFile.h"
#include "platform/ShellQuote.h"
#include "printers/PaperSizes.h"
#include "printers/PrinterDiscovery.h"
#include "printers/PrinterTable.h"
#include "printing/BatchState.h"
#include "printing/PrintCommands.h"
#include "support/RecordingAlerts.h"
#include "support/Rig.h"
#include "support/TestFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// Tests run in parallel processes on one CUPS server: each process's queue has its own description.
QString description() {
    return QStringLiteral("Print Desk ") + QString::number(QCoreApplication::applicationPid());
}

// Text with NUL bytes inside.
template <std::size_t N> QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, qsizetype(N - 1));
}

// Every byte value, then a little ZPL: what a raw print must deliver untouched.
QByteArray allBytes() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes + "\r\n^XA^FO100,50^FD\xe9t\xe9^FS^XZ\r\n";
}

// A one-page PDF of 2 x 1 inches with a filled box, offsets computed as it is written.
QByteArray smallPdf() {
    const QByteArray content = "0 0 0 rg 20 20 100 30 re f\n";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 72] /Contents 4 0 R /Resources << >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

class PrintCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKELVANE_REQUIRE_CUPS();
        m_folders = std::make_unique<TestFolders>();
        QDir().mkpath(m_folders->supportFolder());
        m_app = std::make_unique<App>(m_folders->supportFolder());
        Prefs prefs = SettingsFile::defaults();
        prefs.set(QStringLiteral("IgnorePDFs"), false);
        m_app->setPrefs(prefs);
        m_queue = std::make_unique<Rig::LabelQueue>(QStringLiteral("SkelPrint"), description());
        ASSERT_TRUE(m_queue->ok());
        Printers::LoadPrinters();
        const PrinterRef printer = Printers::AvailablePrinters().value(description());
        ASSERT_TRUE(printer);
        ASSERT_EQ(printer->InternalName, m_queue->queue());
        Printing::state().selectedPrinter = printer;
        RecordingAlerts::take();
    }

    void TearDown() override {
        Printing::resetState();
        m_queue.reset();
        m_app.reset();
        m_folders.reset();
        RecordingAlerts::take();
    }

    void set(const char* key, const QVariant& value) {
        m_app->prefs().set(QString::fromLatin1(key), value);
    }

    void selectSize(const QString& keyword) {
        const auto sizes = Printers::GetPaperSizes(description());
        ASSERT_TRUE(sizes);
        for (const PaperSizeRef& size : *sizes) {
            if (size->InternalName == keyword)
                Printing::state().selectedSize = size;
        }
        ASSERT_TRUE(Printing::state().selectedSize) << qPrintable(keyword);
    }

    // A file whose path has spaces, quotes and a dollar sign in the folder and in the name.
    QString oddFile(const QString& extension, const QByteArray& bytes) const {
        return m_folders->writeFile(
            QStringLiteral("it's a \"desk\" $HOME/label $(x) `y`.") + extension, bytes);
    }

    QString spoolPath() const {
        return QDir(m_folders->supportFolder()).filePath(QStringLiteral("spool.zpl"));
    }

    // Nothing reached the printer within a second.
    bool nothingPrinted() { return !m_queue->waitForJobs(1, 1000); }

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<App> m_app;
    std::unique_ptr<Rig::LabelQueue> m_queue;
};

struct RawCase {
    const char* name;
    const char* extension;
    bool (*print)(const FileItem&);
};

void PrintTo(const RawCase& c, std::ostream* os) {
    *os << c.name;
}

class RawPrint : public PrintCommandsTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawPrint, oddPathReachesThePrinterByteForByte) {
    const RawCase& c = GetParam();
    const QString path = oddFile(QString::fromLatin1(c.extension), allBytes());
    c.print(FileItem(path));
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), allBytes());
    EXPECT_TRUE(RecordingAlerts::take().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(spoolPath()));
}

INSTANTIATE_TEST_SUITE_P(Languages, RawPrint,
                         ::testing::Values(RawCase{"ZPL", "zpl", &ZPLModule::Print},
                                           RawCase{"EPL", "epl", &EPLModule::Print},
                                           RawCase{"DPL", "dpl", &Printing::PrintDPL},
                                           RawCase{"TSPL", "tspl", &Printing::PrintTSPL},
                                           RawCase{"CPL", "cpl", &Printing::PrintCPL}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PrintCommandsTest, zplTranslatedAndForcedGoesThroughTheSpoolFile) {
    set("TranslateDPI", true);
    set("FromDPI", 203);
    set("ToDPI", 300);
    set("forceSize", true);
    selectSize(QStringLiteral("w288h432"));
    const QByteArray label = bytes("^XA^PW406^LL609^FO100,50^A0N,30,20^FD\xe9\0t^FS^XZ\r\n");
    const QString path = oddFile(QStringLiteral("zpl"), label);
    ZPLModule::Print(FileItem(path));
    const QByteArray expected =
        bytes("^XA\n^PW812\n\n^LL1218\n^FO148,74^A0N,45,30^FD\xe9\0t^FS^XZ\r\n");
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), expected);
    EXPECT_EQ(readAll(spoolPath()), expected);
    EXPECT_EQ(readAll(path), label);
    EXPECT_TRUE(RecordingAlerts::take().isEmpty());
}

TEST_F(PrintCommandsTest, zplForcedWithoutSizeCommandsStillUsesTheSpoolFile) {
    set("forceSize", true);
    selectSize(QStringLiteral("w288h432"));
    const QByteArray label = "^XA^FO50,50^FDplain^FS^XZ";
    ZPLModule::Print(FileItem(oddFile(QStringLiteral("zpl"), label)));
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), label);
    EXPECT_EQ(readAll(spoolPath()), label);
}

TEST_F(PrintCommandsTest, zplWithoutEitherSettingLeavesAnOldSpoolFileAlone) {
    m_folders->writeFile(QStringLiteral("data/Quillmere/spool.zpl"), "earlier label");
    ZPLModule::Print(FileItem(oddFile(QStringLiteral("zpl"), "^XA^FO1,1^XZ")));
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), QByteArray("^XA^FO1,1^XZ"));
    EXPECT_EQ(readAll(spoolPath()), QByteArray("earlier label"));
}

TEST_F(PrintCommandsTest, zplSpoolThatCannotBeWrittenIsReportedAndNotPrinted) {
    m_app->supportLoc = QDir(m_folders->root()).filePath(QStringLiteral("no such folder"));
    set("forceSize", true);
    ZPLModule::Print(FileItem(oddFile(QStringLiteral("zpl"), "^XA^PW1^XZ")));
    const QStringList alerts = RecordingAlerts::take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("spool.zpl"))) << qPrintable(alerts[0]);
    EXPECT_TRUE(nothingPrinted());
}

TEST_F(PrintCommandsTest, zplMissingFileIsReportedAndNotPrinted) {
    const QString path = QDir(m_folders->root()).filePath(QStringLiteral("gone.zpl"));
    ZPLModule::Print(FileItem(path));
    EXPECT_EQ(RecordingAlerts::take(),
              QStringList{QStringLiteral("File path not vaild: \n\n") + path});
    EXPECT_TRUE(nothingPrinted());
}

TEST_F(PrintCommandsTest, pdfIsFittedToTheSelectedSizeByCupsFilters) {
    selectSize(QStringLiteral("w144h72"));
    Printing::PrintPDF(FileItem(oddFile(QStringLiteral("pdf"), smallPdf())));
    ASSERT_TRUE(m_queue->waitForJobs(1, 60000));
    const QByteArray job = m_queue->job(0);
    EXPECT_TRUE(job.startsWith("~DG")) << job.left(80).toStdString();
    const qsizetype start = job.indexOf("^XA");
    ASSERT_GE(start, 0);
    EXPECT_GT(job.indexOf("^XZ", start), start);
    // 2 inches at 203 dpi: the media option was honoured, not the 4 x 6 default.
    EXPECT_TRUE(job.contains("^PW406")) << job.mid(start, 200).toStdString();
    EXPECT_TRUE(RecordingAlerts::take().isEmpty());
}

TEST_F(PrintCommandsTest, pdfWithoutSizeUsesThePrinterDefault) {
    Printing::PrintPDF(FileItem(oddFile(QStringLiteral("pdf"), smallPdf())));
    ASSERT_TRUE(m_queue->waitForJobs(1, 60000));
    EXPECT_TRUE(m_queue->job(0).contains("^PW812"));
}

TEST_F(PrintCommandsTest, pdfIgnoredSubmitsNothing) {
    set("IgnorePDFs", true);
    selectSize(QStringLiteral("w288h432"));
    Printing::PrintPDF(FileItem(oddFile(QStringLiteral("pdf"), smallPdf())));
    EXPECT_TRUE(nothingPrinted());
    EXPECT_TRUE(RecordingAlerts::take().isEmpty());
}

TEST_F(PrintCommandsTest, noPrinterSelectedSubmitsNothing) {
    Printing::state().selectedPrinter.reset();
    const QString path = oddFile(QStringLiteral("zpl"), "^XA^XZ");
    EXPECT_FALSE(ZPLModule::Print(FileItem(path)));
    EXPECT_TRUE(nothingPrinted());
    EXPECT_TRUE(RecordingAlerts::take().isEmpty());
}

TEST_F(PrintCommandsTest, queueThatDoesNotExistShowsLprErrorAndTheCallerGoesOn) {
    auto missing = std::make_shared<QuillmerePrinter>();
    missing->InternalName =
        QStringLiteral("NoSuchQueue_") + QString::number(QCoreApplication::applicationPid());
    Printing::state().selectedPrinter = missing;
    EXPECT_FALSE(Printing::PrintDPL(FileItem(oddFile(QStringLiteral("dpl"), "first"))));
    const QStringList alerts = RecordingAlerts::take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Error: 1\r\r"))) << qPrintable(alerts[0]);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("does not exist"))) << qPrintable(alerts[0]);

    Printing::state().selectedPrinter = Printers::AvailablePrinters().value(description());
    EXPECT_TRUE(Printing::PrintDPL(FileItem(oddFile(QStringLiteral("dpl"), "second"))));
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), QByteArray("second"));
}

TEST_F(PrintCommandsTest, queueNotAcceptingJobsShowsLprError) {
    ASSERT_EQ(Rig::run(QStringLiteral("cupsreject ") + Shell::quote(m_queue->queue())), 0);
    EXPECT_FALSE(Printing::PrintTSPL(FileItem(oddFile(QStringLiteral("tspl"), "held back"))));
    const QStringList alerts = RecordingAlerts::take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Error: 1\r\r"))) << qPrintable(alerts[0]);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("not accepting jobs"))) << qPrintable(alerts[0]);
    EXPECT_TRUE(nothingPrinted());
}

TEST_F(PrintCommandsTest, stoppedQueueAcceptsTheJobAndPrintsWhenStarted) {
    // A stopped queue still takes jobs (lpr succeeds); they print once it is started again.
    m_queue->setEnabled(false);
    EXPECT_TRUE(Printing::PrintCPL(FileItem(oddFile(QStringLiteral("cpl"), "waits"))));
    EXPECT_TRUE(RecordingAlerts::take().isEmpty());
    EXPECT_TRUE(nothingPrinted());
    m_queue->setEnabled(true);
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), QByteArray("waits"));
}

TEST(PrintCommandsQueueName, shellCharactersInTheQueueNameStayOneWord) {
    SKELVANE_REQUIRE_CUPS();
    TestFolders folders;
    App app(folders.supportFolder());
    app.setPrefs(SettingsFile::defaults());
    Rig::LabelQueue queue(QStringLiteral("Skel;Print&$x|y"),
                          QStringLiteral("Odd Queue Desk ") +
                              QString::number(QCoreApplication::applicationPid()));
    ASSERT_TRUE(queue.ok());
    auto printer = std::make_shared<QuillmerePrinter>();
    printer->InternalName = queue.queue();
    Printing::state().selectedPrinter = printer;
    const QString path = folders.writeFile(QStringLiteral("odd queue.epl"), "N\nP1\n");
    EPLModule::Print(FileItem(path));
    EXPECT_TRUE(queue.waitForJobs(1));
    EXPECT_EQ(queue.job(0), QByteArray("N\nP1\n"));
    EXPECT_TRUE(RecordingAlerts::take().isEmpty());
    Printing::resetState();
}

} // namespace
