// SPDX-License-Identifier: GPL-3.0-or-later
// What LabelPrinter hands to CUPS, read off a fake shell: the lpr words per language, and the
// spool file that carries ZPL changed by the settings. The private CUPS server's side of the
// same commands is in the print commands integration test.
#include "printing/LabelPrinter.h"
#include "settings/SettingsStore.h"
#include "support/FakeShellRunner.h"
#include "support/PrintAndWait.h"
#include "support/QtPrinters.h"
#include "support/RecordingAlerts.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

namespace {

// Text with NUL bytes inside.
template <std::size_t N> QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, qsizetype(N - 1));
}

PrinterRef printerAt(const QString& resolution) {
    return std::make_shared<const PrinterInfo>(QStringLiteral("Desk_q"), QStringLiteral("Desk"),
                                               resolution, true, std::nullopt);
}

PaperSizeRef fourBySix() {
    return std::make_shared<const PaperSize>(QStringLiteral("4.00x6.00"),
                                             QStringLiteral("w288h432"), 4, 6);
}

using Settings = QList<std::pair<const char*, QVariant>>;

// A print desk on fakes: the settings in a support folder of the test's own, CUPS a fake shell
// that records the commands, a 203 dpi label printer with 4 x 6 labels selected.
struct Desk {
    Desk() { QDir().mkpath(folders.supportFolder()); }

    void set(const Settings& settings) {
        for (const auto& [key, value] : settings)
            store.setValue(QString::fromLatin1(key), value);
    }
    // A file whose path has spaces, quotes and a dollar sign in the folder and in the name.
    QString oddFile(const QString& extension, const QByteArray& content) const {
        return folders.writeFile(
            QStringLiteral("it's a \"desk\" $HOME/label $(x) `y`.") + extension, content);
    }
    QString spoolPath() const {
        return QDir(folders.supportFolder()).filePath(QStringLiteral("spool.zpl"));
    }
    QList<QStringList> commands() const { return shell.commands(); }

    TestFolders folders;
    RecordingAlerts alerts;
    FakeShellRunner shell;
    SettingsStore store{folders.supportFolder(), alerts};
    LabelPrinter printer{store, shell, alerts};
    PrintTarget target{printerAt(QStringLiteral("203dpi")), fourBySix()};
};

// The identity every submission of these tests carries.
const QString kSubmission = QStringLiteral("5f0c1d2e3a4b4c6d8e9f00112233aabb");

// `title`: the file's own name (by default the name of `path`).
QStringList rawLpr(const QString& path, const QString& title = {}) {
    return {QStringLiteral("lpr"),
            QStringLiteral("-P"),
            QStringLiteral("Desk_q"),
            QStringLiteral("-l"),
            QStringLiteral("-o"),
            QStringLiteral("skelvane-submission=") + kSubmission,
            QStringLiteral("-T"),
            title.isEmpty() ? QFileInfo(path).fileName() : title,
            path};
}

QStringList pdfLpr(const QString& path, const QString& media) {
    QStringList words{QStringLiteral("lpr"),
                      QStringLiteral("-P"),
                      QStringLiteral("Desk_q"),
                      QStringLiteral("-o"),
                      QStringLiteral("skelvane-submission=") + kSubmission,
                      QStringLiteral("-T"),
                      QFileInfo(path).fileName(),
                      path,
                      QStringLiteral("-o"),
                      QStringLiteral("fit-to-page")};
    if (!media.isEmpty())
        words << QStringLiteral("-o") << QStringLiteral("media=") + media;
    return words;
}

enum class Submits { Raw, PdfWithMedia, PdfDefaultMedia, Nothing };

struct LanguageCase {
    const char* name;
    const char* language;
    Settings settings;
    bool withSize;
    Submits submits;
};
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelPrinterLanguages : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LabelPrinterLanguages, handTheFileToLprAsTheLanguageNeeds) {
    const LanguageCase& c = GetParam();
    Desk desk;
    desk.set(c.settings);
    if (!c.withSize)
        desk.target.size = nullptr;
    const QByteArray content = "^XA^FO10,10^FDsame bytes^FS^XZ\r\n";
    const QString path = desk.oddFile(QString::fromLatin1(c.language), content);
    const bool printed = printAndWait(desk.printer, path, QString::fromLatin1(c.language),
                                      desk.target, 30000, kSubmission)
                             .has_value();
    switch (c.submits) {
    case Submits::Raw:
        EXPECT_EQ(desk.commands(), QList<QStringList>{rawLpr(path)});
        break;
    case Submits::PdfWithMedia:
        EXPECT_EQ(desk.commands(), QList<QStringList>{pdfLpr(path, QStringLiteral("w288h432"))});
        break;
    case Submits::PdfDefaultMedia:
        EXPECT_EQ(desk.commands(), QList<QStringList>{pdfLpr(path, QString())});
        break;
    case Submits::Nothing:
        EXPECT_TRUE(desk.commands().isEmpty());
        break;
    }
    EXPECT_EQ(printed, c.submits != Submits::Nothing);
    EXPECT_EQ(readAll(path), content);
    EXPECT_FALSE(QFileInfo::exists(desk.spoolPath()));
    EXPECT_TRUE(desk.alerts.take().isEmpty());
}

const Settings PdfsOn = {{"IgnorePDFs", false}};

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelPrinterLanguages,
    ::testing::Values(
        LanguageCase{"zpl", "ZPL", {}, true, Submits::Raw},
        LanguageCase{"zpl2", "zpl2", {}, true, Submits::Raw},
        LanguageCase{"zplii", "ZPLII", {}, true, Submits::Raw},
        LanguageCase{"epl", "EPL", {}, true, Submits::Raw},
        LanguageCase{"epl2", "Epl2", {}, true, Submits::Raw},
        LanguageCase{"eplii", "EPLII", {}, true, Submits::Raw},
        LanguageCase{"dpl", "DPL", {}, true, Submits::Raw},
        LanguageCase{"tspl", "tspl", {}, true, Submits::Raw},
        LanguageCase{"cpl", "CPL", {}, true, Submits::Raw},
        // The ZPL settings touch ZPL only.
        LanguageCase{
            "eplWithZplSettings",
            "EPL",
            {{"TranslateDPI", true}, {"FromDPI", 100}, {"ToDPI", 200}, {"forceSize", true}},
            true,
            Submits::Raw},
        LanguageCase{"pdfFittedToTheSize", "PDF", PdfsOn, true, Submits::PdfWithMedia},
        LanguageCase{"pdfWithoutSizeUsesThePrinterDefault", "pdf", PdfsOn, false,
                     Submits::PdfDefaultMedia},
        LanguageCase{"pdfIgnored", "PDF", {{"IgnorePDFs", true}}, true, Submits::Nothing},
        LanguageCase{"pdfIgnoredByDefault", "PDF", {}, true, Submits::Nothing},
        LanguageCase{"notALabelLanguage", "TXT", PdfsOn, true, Submits::Nothing}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(LabelPrinter, pdfsNeedTheIgnoreSettingPresentAndOff) {
    Desk desk;
    desk.store.remove(QStringLiteral("IgnorePDFs"));
    const QString path = desk.oddFile(QStringLiteral("pdf"), "%PDF-1.4\n");
    EXPECT_FALSE(
        printAndWait(desk.printer, path, QStringLiteral("PDF"), desk.target, 30000, kSubmission));
    EXPECT_TRUE(desk.commands().isEmpty());
}

TEST(LabelPrinter, noPrinterSubmitsNothing) {
    Desk desk;
    desk.set(PdfsOn);
    for (const char* language : {"ZPL", "EPL", "PDF"}) {
        const QString path = desk.oddFile(QString::fromLatin1(language), "^XA^XZ");
        EXPECT_FALSE(printAndWait(desk.printer, path, QString::fromLatin1(language),
                                  PrintTarget{nullptr, fourBySix()}, 30000, kSubmission))
            << language;
    }
    EXPECT_TRUE(desk.commands().isEmpty());
    EXPECT_TRUE(desk.alerts.take().isEmpty());
}

// Switches the working folder for a while.
class WorkingFolder {
public:
    explicit WorkingFolder(const QString& folder) : m_old(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~WorkingFolder() { QDir::setCurrent(m_old); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    QString m_old;
};

TEST(LabelPrinter, relativePathStartingWithADashIsNotAnOption) {
    Desk desk;
    desk.set(PdfsOn);
    desk.folders.writeFile(QStringLiteral("-P label.zpl"), "^XA^XZ");
    desk.folders.writeFile(QStringLiteral("-o.pdf"), "%PDF-1.4\n");
    const WorkingFolder here(desk.folders.root());
    EXPECT_TRUE(printAndWait(desk.printer, QStringLiteral("-P label.zpl"), QStringLiteral("ZPL"),
                             desk.target, 30000, kSubmission));
    EXPECT_TRUE(printAndWait(desk.printer, QStringLiteral("-l"), QStringLiteral("EPL"), desk.target,
                             30000, kSubmission));
    EXPECT_TRUE(printAndWait(desk.printer, QStringLiteral("-o.pdf"), QStringLiteral("PDF"),
                             desk.target, 30000, kSubmission));
    EXPECT_EQ(desk.commands(),
              (QList<QStringList>{rawLpr(QStringLiteral("./-P label.zpl")),
                                  rawLpr(QStringLiteral("./-l")),
                                  pdfLpr(QStringLiteral("./-o.pdf"), QStringLiteral("w288h432"))}));
}

TEST(LabelPrinter, failedLprReturnsFalse) {
    Desk desk;
    desk.set(PdfsOn);
    const QString label = desk.oddFile(QStringLiteral("epl"), "N\nP1\n");
    const QString pdf = desk.oddFile(QStringLiteral("pdf"), "%PDF-1.4\n");
    desk.shell.answer(rawLpr(label).join(QLatin1Char(' ')), QString(), false);
    desk.shell.answer(pdfLpr(pdf, QStringLiteral("w288h432")).join(QLatin1Char(' ')), QString(),
                      false);
    desk.shell.answer(
        FakeShellRunner::withoutIdentity(rawLpr(desk.spoolPath())).join(QLatin1Char(' ')),
        QString(), false);
    EXPECT_FALSE(
        printAndWait(desk.printer, label, QStringLiteral("EPL"), desk.target, 30000, kSubmission));
    EXPECT_FALSE(
        printAndWait(desk.printer, pdf, QStringLiteral("PDF"), desk.target, 30000, kSubmission));
    desk.set({{"forceSize", true}});
    EXPECT_FALSE(printAndWait(desk.printer, desk.oddFile(QStringLiteral("zpl"), "^XA^PW1^XZ"),
                              QStringLiteral("ZPL"), desk.target));
    EXPECT_EQ(desk.commands().size(), 3);
    // The next file goes on as usual.
    const QString next = desk.oddFile(QStringLiteral("dpl"), "second");
    EXPECT_TRUE(
        printAndWait(desk.printer, next, QStringLiteral("DPL"), desk.target, 30000, kSubmission));
    EXPECT_EQ(desk.commands().constLast(), rawLpr(next));
}

struct SpoolCase {
    const char* name;
    Settings settings;
    const char* resolution;
    PaperSizeRef size;
    QByteArray label;
    QByteArray spooled;
};
void PrintTo(const SpoolCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelPrinterZplSpool : public ::testing::TestWithParam<SpoolCase> {};

TEST_P(LabelPrinterZplSpool, changedLabelGoesThroughTheSpoolFile) {
    const SpoolCase& c = GetParam();
    Desk desk;
    desk.set(c.settings);
    desk.target = PrintTarget{printerAt(QString::fromLatin1(c.resolution)), c.size};
    const QString path = desk.oddFile(QStringLiteral("zpl"), c.label);
    EXPECT_TRUE(
        printAndWait(desk.printer, path, QStringLiteral("ZPL"), desk.target, 30000, kSubmission));
    // The job is titled with the file's own name, not the spool file's.
    EXPECT_EQ(desk.commands(),
              QList<QStringList>{rawLpr(desk.spoolPath(), QFileInfo(path).fileName())});
    EXPECT_EQ(readAll(desk.spoolPath()), c.spooled);
    EXPECT_EQ(readAll(path), c.label);
    EXPECT_TRUE(desk.alerts.take().isEmpty());
}

PaperSizeRef size(const char* name, const char* keyword, double width, double height) {
    return std::make_shared<const PaperSize>(QString::fromLatin1(name),
                                             QString::fromLatin1(keyword), width, height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelPrinterZplSpool,
    ::testing::Values(
        SpoolCase{"translatedAndForced",
                  {{"TranslateDPI", true}, {"FromDPI", 203}, {"ToDPI", 300}, {"forceSize", true}},
                  "203dpi",
                  fourBySix(),
                  bytes("^XA^PW406^LL609^FO100,50^A0N,30,20^FD\xe9\0t^FS^XZ\r\n"),
                  bytes("^XA\n^PW812\n\n^LL1218\n^FO148,74^A0N,45,30^FD\xe9\0t^FS^XZ\r\n")},
        // Keys are read without regard to letter case, numbers from text too.
        SpoolCase{"translatedWithTheResolutionsOfTheSettings",
                  {{"translatedpi", QStringLiteral("True")},
                   {"FromDPI", 203},
                   {"todpi", QStringLiteral("300")}},
                  "203dpi",
                  fourBySix(),
                  "^XA^FO100,50^XZ",
                  "^XA^FO148,74^XZ"},
        // Exact translation: same spool, same size forcing after it; only the scaling differs.
        SpoolCase{"exactlyTranslatedAndForced",
                  {{"TranslateDPI", true},
                   {"TranslateExact", true},
                   {"FromDPI", 203},
                   {"ToDPI", 300},
                   {"forceSize", true}},
                  "300dpi",
                  fourBySix(),
                  bytes("^XA^PW406^LL609^FO100,50^A0N,30,20~TA000^FD\xe9\0t^FS^XZ\r\n"),
                  bytes("^XA\n^PW1200\n\n^LL1800\n^FO150,75^A0N,45,30~TA000^FD\xe9\0t^FS^XZ\r\n")},
        SpoolCase{
            "exactOffIsTheFirstTranslation",
            {{"TranslateDPI", true}, {"TranslateExact", false}, {"FromDPI", 203}, {"ToDPI", 300}},
            "300dpi",
            fourBySix(),
            "^XA^FO100,50^XZ",
            "^XA^FO148,74^XZ"},
        SpoolCase{"exactWithoutTranslationChangesNothing",
                  {{"TranslateExact", true}, {"FromDPI", 203}, {"ToDPI", 300}, {"forceSize", true}},
                  "203dpi",
                  nullptr,
                  "^XA^FO100,50^XZ",
                  "^XA^FO100,50^XZ"},
        SpoolCase{"translatedFromNoResolutionStaysAsItWas",
                  {{"TranslateDPI", true}, {"FromDPI", 0}, {"ToDPI", 300}},
                  "203dpi",
                  fourBySix(),
                  "^XA^fo100,50^XZ",
                  "^XA^fo100,50^XZ"},
        SpoolCase{"forcedToTheFractionalSize",
                  {{"forceSize", true}},
                  "300dpi",
                  size("2.25x1.25", "w162h90", 2.25, 1.25),
                  "^PW1^LL1",
                  "\n^PW675\n\n^LL375\n"},
        SpoolCase{"forcedOnAResolutionWithoutDigits",
                  {{"forceSize", true}},
                  "high",
                  fourBySix(),
                  "^PW1^LL1",
                  "\n^PW0\n\n^LL0\n"},
        SpoolCase{
            "forcedWithoutASize", {{"forceSize", true}}, "203dpi", nullptr, "^PW1^LL1", "^PW1^LL1"},
        SpoolCase{"forcedWithoutSizeCommands",
                  {{"forceSize", true}},
                  "203dpi",
                  fourBySix(),
                  "^XA^FO50,50^FDplain^FS^XZ",
                  "^XA^FO50,50^FDplain^FS^XZ"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(LabelPrinter, zplWithoutEitherSettingLeavesAnOldSpoolFileAlone) {
    Desk desk;
    desk.folders.writeFile(QStringLiteral("data/Quillmere/spool.zpl"), "earlier label");
    const QString path = desk.oddFile(QStringLiteral("zpl"), "^XA^FO1,1^XZ");
    EXPECT_TRUE(
        printAndWait(desk.printer, path, QStringLiteral("ZPL"), desk.target, 30000, kSubmission));
    EXPECT_EQ(desk.commands(), QList<QStringList>{rawLpr(path)});
    EXPECT_EQ(readAll(desk.spoolPath()), QByteArray("earlier label"));
}

TEST(LabelPrinter, zplSpoolThatCannotBeWrittenIsReportedAndNotPrinted) {
    Desk desk;
    SettingsStore elsewhere(QDir(desk.folders.root()).filePath(QStringLiteral("no such folder")),
                            desk.alerts);
    elsewhere.setValue(QStringLiteral("forceSize"), true);
    LabelPrinter printer(elsewhere, desk.shell, desk.alerts);
    EXPECT_FALSE(printAndWait(printer, desk.oddFile(QStringLiteral("zpl"), "^XA^PW1^XZ"),
                              QStringLiteral("ZPL"), desk.target));
    const QStringList alerts = desk.alerts.take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("spool.zpl"))) << qPrintable(alerts[0]);
    EXPECT_TRUE(desk.commands().isEmpty());
}

TEST(LabelPrinter, zplMissingFileIsReportedAndNotPrinted) {
    Desk desk;
    const QString path = QDir(desk.folders.root()).filePath(QStringLiteral("gone.zpl"));
    EXPECT_FALSE(
        printAndWait(desk.printer, path, QStringLiteral("ZPL"), desk.target, 30000, kSubmission));
    EXPECT_EQ(desk.alerts.take(), QStringList{QStringLiteral("File path not vaild: \n\n") + path});
    EXPECT_TRUE(desk.commands().isEmpty());
}

} // namespace
