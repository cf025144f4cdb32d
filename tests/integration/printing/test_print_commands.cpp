// SPDX-License-Identifier: GPL-3.0-or-later
// Print commands end to end: the private CUPS server, a queue with the project's PPD and a raw
// printer on loopback that records the bytes it receives.
#include "platform/ShellQuote.h"
#include "printing/LabelPrinter.h"
#include "printing/LprCommand.h"
#include "support/CatalogLoading.h"
#include "support/PrintAndWait.h"
#include "support/Rig.h"
#include "support/TestApp.h"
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

// The label printer of the application, on its settings, the real shell runner and a queue of
// the private CUPS server selected as the target.
class PrintCommands : public ::testing::Test {
protected:
    void SetUp() override {
        SKELVANE_REQUIRE_CUPS();
        m_folders = std::make_unique<TestFolders>();
        m_app = std::make_unique<TestApp>(m_folders->supportFolder());
        set("IgnorePDFs", false);
        m_queue = std::make_unique<Rig::LabelQueue>(QStringLiteral("SkelPrint"), description());
        ASSERT_TRUE(m_queue->ok());
        loadPrinters(m_app->catalog());
        m_target.printer = m_app->catalog().printer(description());
        ASSERT_TRUE(m_target.printer);
        ASSERT_EQ(m_target.printer->queueName(), m_queue->queue());
        m_printer =
            std::make_unique<LabelPrinter>(m_app->settings(), m_app->realShell(), m_app->alerts());
        m_app->alerts().take();
    }

    void set(const char* key, const QVariant& value) {
        m_app->set(QString::fromLatin1(key), value);
    }

    bool print(const QString& path, const char* language) {
        return printAndWait(*m_printer, path, QString::fromLatin1(language), m_target).has_value();
    }

    QStringList alerts() { return m_app->alerts().take(); }

    void selectSize(const QString& keyword) {
        m_target.size = m_app->catalog().sizeByKeyword(description(), keyword);
        ASSERT_TRUE(m_target.size) << qPrintable(keyword);
    }

    // A file whose path has spaces, quotes and a dollar sign in the folder and in the name.
    QString oddFile(const QString& extension, const QByteArray& bytes) const {
        return m_folders->writeFile(
            QStringLiteral("it's a \"desk\" $HOME/label $(x) `y`.") + extension, bytes);
    }

    QString spoolPath() const {
        return QDir(m_folders->supportFolder()).filePath(QStringLiteral("spool.zpl"));
    }

    // CUPS settled without a job reaching the printer.
    bool nothingPrinted() { return m_queue->waitUntilSettled() && m_queue->jobCount() == 0; }

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<TestApp> m_app;
    std::unique_ptr<Rig::LabelQueue> m_queue;
    std::unique_ptr<LabelPrinter> m_printer;
    PrintTarget m_target;
};

struct RawCase {
    const char* name;
    const char* extension;
    const char* language;
};

void PrintTo(const RawCase& c, std::ostream* os) {
    *os << c.name;
}

class RawPrint : public PrintCommands, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawPrint, oddPathReachesThePrinterByteForByte) {
    const RawCase& c = GetParam();
    const QString path = oddFile(QString::fromLatin1(c.extension), allBytes());
    EXPECT_TRUE(print(path, c.language));
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), allBytes());
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(spoolPath()));
}

INSTANTIATE_TEST_SUITE_P(Languages, RawPrint,
                         ::testing::Values(RawCase{"ZPL", "zpl", "ZPL"},
                                           RawCase{"EPL", "epl", "EPL"},
                                           RawCase{"DPL", "dpl", "DPL"},
                                           RawCase{"TSPL", "tspl", "TSPL"},
                                           RawCase{"CPL", "cpl", "CPL"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PrintCommands, zplTranslatedAndForcedGoesThroughTheSpoolFile) {
    set("TranslateDPI", true);
    set("FromDPI", 203);
    set("ToDPI", 300);
    set("forceSize", true);
    // 2.25 x 1.25 in from the queue's PPD, at its 203 dpi: 456.75 x 253.75 dots.
    selectSize(QStringLiteral("w162h90"));
    const QByteArray label = bytes("^XA^PW406^LL609^FO100,50^A0N,30,20^FD\xe9\0t^FS^XZ\r\n");
    const QString path = oddFile(QStringLiteral("zpl"), label);
    EXPECT_TRUE(print(path, "ZPL"));
    const QByteArray expected =
        bytes("^XA\n^PW457\n\n^LL254\n^FO148,74^A0N,45,30^FD\xe9\0t^FS^XZ\r\n");
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), expected);
    EXPECT_EQ(readAll(spoolPath()), expected);
    EXPECT_EQ(readAll(path), label);
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(PrintCommands, zplForcedWithoutSizeCommandsStillUsesTheSpoolFile) {
    set("forceSize", true);
    selectSize(QStringLiteral("w288h432"));
    const QByteArray label = "^XA^FO50,50^FDplain^FS^XZ";
    EXPECT_TRUE(print(oddFile(QStringLiteral("zpl"), label), "ZPL"));
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), label);
    EXPECT_EQ(readAll(spoolPath()), label);
}

TEST_F(PrintCommands, zplWithoutEitherSettingLeavesAnOldSpoolFileAlone) {
    m_folders->writeFile(QStringLiteral("data/Quillmere/spool.zpl"), "earlier label");
    EXPECT_TRUE(print(oddFile(QStringLiteral("zpl"), "^XA^FO1,1^XZ"), "ZPL"));
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), QByteArray("^XA^FO1,1^XZ"));
    EXPECT_EQ(readAll(spoolPath()), QByteArray("earlier label"));
}

TEST_F(PrintCommands, zplSpoolThatCannotBeWrittenIsReportedAndNotPrinted) {
    // Settings whose support folder does not exist, so spool.zpl has nowhere to go.
    SettingsStore elsewhere(QDir(m_folders->root()).filePath(QStringLiteral("no such folder")),
                            m_app->alerts());
    elsewhere.setValue(QStringLiteral("forceSize"), true);
    LabelPrinter printer(elsewhere, m_app->realShell(), m_app->alerts());
    EXPECT_FALSE(printAndWait(printer, oddFile(QStringLiteral("zpl"), "^XA^PW1^XZ"),
                              QStringLiteral("ZPL"), m_target));
    const QStringList told = alerts();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("spool.zpl"))) << qPrintable(told[0]);
    EXPECT_TRUE(nothingPrinted());
}

TEST_F(PrintCommands, zplMissingFileIsReportedAndNotPrinted) {
    const QString path = QDir(m_folders->root()).filePath(QStringLiteral("gone.zpl"));
    EXPECT_FALSE(print(path, "ZPL"));
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("File path not vaild: \n\n") + path});
    EXPECT_TRUE(nothingPrinted());
}

TEST_F(PrintCommands, pdfIsFittedToTheSelectedSizeByCupsFilters) {
    selectSize(QStringLiteral("w144h72"));
    EXPECT_TRUE(print(oddFile(QStringLiteral("pdf"), smallPdf()), "PDF"));
    ASSERT_TRUE(m_queue->waitForJobs(1, 60000));
    const QByteArray job = m_queue->job(0);
    EXPECT_TRUE(job.startsWith("~DG")) << job.left(80).toStdString();
    const qsizetype start = job.indexOf("^XA");
    ASSERT_GE(start, 0);
    EXPECT_GT(job.indexOf("^XZ", start), start);
    // 2 inches at 203 dpi: the media option was honoured, not the 4 x 6 default.
    EXPECT_TRUE(job.contains("^PW406")) << job.mid(start, 200).toStdString();
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(PrintCommands, pdfWithoutSizeUsesThePrinterDefault) {
    EXPECT_TRUE(print(oddFile(QStringLiteral("pdf"), smallPdf()), "PDF"));
    ASSERT_TRUE(m_queue->waitForJobs(1, 60000));
    EXPECT_TRUE(m_queue->job(0).contains("^PW812"));
}

TEST_F(PrintCommands, pdfIgnoredSubmitsNothing) {
    set("IgnorePDFs", true);
    selectSize(QStringLiteral("w288h432"));
    EXPECT_FALSE(print(oddFile(QStringLiteral("pdf"), smallPdf()), "PDF"));
    EXPECT_TRUE(nothingPrinted());
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(PrintCommands, noPrinterSelectedSubmitsNothing) {
    m_target.printer.reset();
    const QString path = oddFile(QStringLiteral("zpl"), "^XA^XZ");
    EXPECT_FALSE(print(path, "ZPL"));
    EXPECT_TRUE(nothingPrinted());
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(PrintCommands, queueThatDoesNotExistShowsLprErrorAndTheCallerGoesOn) {
    const PrinterRef present = m_target.printer;
    m_target.printer = std::make_shared<const PrinterInfo>(
        QStringLiteral("NoSuchQueue_") + QString::number(QCoreApplication::applicationPid()),
        QStringLiteral("No Such Queue"), QString(), true, std::nullopt);
    EXPECT_FALSE(print(oddFile(QStringLiteral("dpl"), "first"), "DPL"));
    const QStringList told = alerts();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Error: 1\r\r"))) << qPrintable(told[0]);
    EXPECT_TRUE(told[0].contains(QStringLiteral("does not exist"))) << qPrintable(told[0]);

    m_target.printer = present;
    EXPECT_TRUE(print(oddFile(QStringLiteral("dpl"), "second"), "DPL"));
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), QByteArray("second"));
}

TEST_F(PrintCommands, queueNotAcceptingJobsShowsLprError) {
    ASSERT_EQ(Rig::run(QStringLiteral("cupsreject ") + Shell::quote(m_queue->queue())), 0);
    EXPECT_FALSE(print(oddFile(QStringLiteral("tspl"), "held back"), "TSPL"));
    const QStringList told = alerts();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Error: 1\r\r"))) << qPrintable(told[0]);
    EXPECT_TRUE(told[0].contains(QStringLiteral("not accepting jobs"))) << qPrintable(told[0]);
    EXPECT_TRUE(nothingPrinted());
}

TEST_F(PrintCommands, stoppedQueueAcceptsTheJobAndPrintsWhenStarted) {
    // A stopped queue still takes jobs (lpr succeeds); they print once it is started again.
    m_queue->setEnabled(false);
    EXPECT_TRUE(print(oddFile(QStringLiteral("cpl"), "waits"), "CPL"));
    EXPECT_TRUE(alerts().isEmpty());
    // lpr has returned: the job is in CUPS, held by the stopped queue.
    EXPECT_EQ(m_queue->unfinishedJobCount(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_queue->jobCount(), 0);
    m_queue->setEnabled(true);
    ASSERT_TRUE(m_queue->waitForJobs(1));
    EXPECT_EQ(m_queue->job(0), QByteArray("waits"));
}

TEST_F(PrintCommands, shellCharactersInTheQueueNameStayOneWord) {
    Rig::LabelQueue queue(QStringLiteral("Skel;Print&$x|y"),
                          QStringLiteral("Odd Queue Desk ") +
                              QString::number(QCoreApplication::applicationPid()));
    ASSERT_TRUE(queue.ok());
    m_target.printer = std::make_shared<const PrinterInfo>(queue.queue(), queue.description(),
                                                           QString(), true, std::nullopt);
    const QString path = m_folders->writeFile(QStringLiteral("odd queue.epl"), "N\nP1\n");
    EXPECT_TRUE(print(path, "EPL"));
    EXPECT_TRUE(queue.waitForJobs(1));
    EXPECT_EQ(queue.job(0), QByteArray("N\nP1\n"));
    EXPECT_TRUE(alerts().isEmpty());
}

} // namespace
