// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/FileGathering.h"
#include "printing/LabelLanguage.h"
#include "settings/SettingsStore.h"
#include "support/QtPrinters.h"
#include "support/RecordingAlerts.h"
#include "support/TestFolders.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The settings of a fresh support folder: the defaults, as the app starts with them.
struct Settings {
    // alerts is declared before store, so it is built first and can be handed to the store. The
    // support folder is created before load, so load reads from an existing but empty folder and
    // falls back to defaults.
    explicit Settings(const TestFolders& folders) : store(folders.supportFolder(), alerts) {
        QDir().mkpath(folders.supportFolder());
        store.load();
    }
    // A new FileGathering is made on every call, so a setting changed on store between calls is
    // used at once.
    QList<FoundFile> gather(const QString& path, PrintOrigin origin) const {
        return FileGathering(store).gather(FileItem(path), origin);
    }
    RecordingAlerts alerts;
    SettingsStore store;
};

// One row for gathering a single file. typeName is the expected language(), and empty means
// nothing is gathered. typeOverride is the expected detectedLanguage(). It is filled only in rows
// where the language comes from the content rather than the extension.
struct GatherCase {
    const char* name;
    const char* fileName;
    QByteArray content;
    PrintOrigin origin;
    const char* typeName; // empty: nothing usable
    const char* typeOverride;
};

void PrintTo(const GatherCase& c, std::ostream* os) {
    *os << c.name;
}

class FileGatheringOneFile : public ::testing::TestWithParam<GatherCase> {};

// The rows show the rules. The extension is matched in any case. Without an extension, content
// decides after leading whitespace. TSPL markers win over ^XA. Leading ^FX comment lines are
// skipped in any case. A .txt file is not taken even when it holds ZPL. A dropped PDF is ignored
// under the defaults but accepted from a remote job. Empty, blank and binary content give nothing.
TEST_P(FileGatheringOneFile, takesItByExtensionOrContent) {
    const GatherCase& c = GetParam();
    TestFolders folders;
    const Settings settings(folders);
    const QString path = folders.writeFile(QString::fromLatin1(c.fileName), c.content);
    const QList<FoundFile> found = settings.gather(path, c.origin);
    if (QByteArray(c.typeName).isEmpty()) {
        EXPECT_TRUE(found.isEmpty());
        return;
    }
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].path(), path);
    EXPECT_EQ(found[0].language(), QString::fromLatin1(c.typeName));
    EXPECT_EQ(found[0].detectedLanguage(), QString::fromLatin1(c.typeOverride));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileGatheringOneFile,
    ::testing::Values(
        GatherCase{"noExtensionStartingWithXA", "label", "\r\n  \t^XA^FO10,10^FDHi^FS^XZ\r\n",
                   PrintOrigin::Dropped, "ZPL", "ZPL"},
        GatherCase{"upperCaseZpl2", "label.ZPL2", "anything", PrintOrigin::Dropped, "ZPL2", ""},
        GatherCase{"lowerCaseZplii", "label.zplii", "", PrintOrigin::Dropped, "ZPLII", ""},
        GatherCase{"mixedCaseEplII", "label.eplII", "N\nP1\n", PrintOrigin::Dropped, "EPLII", ""},
        GatherCase{"tsplMarkersBeatXA", "job", "^XA\nsize 4,6\ncls\nText 1\nprint 1\n",
                   PrintOrigin::Dropped, "TSPL", "TSPL"},
        GatherCase{"dplStart", "job", "\x02n\r\n\x02L\r\nD11\r\nE\r\n", PrintOrigin::Dropped, "DPL",
                   "DPL"},
        GatherCase{"lowerCasePdfMarkerFromRemoteJob", "doc", "%pdf-1.4\n%\xe2\xe3\n",
                   PrintOrigin::RemoteJob, "PDF", "PDF"},
        GatherCase{"pdfDroppedWhilePdfsIgnored", "doc.pdf", "%PDF-1.4\n", PrintOrigin::Dropped, "",
                   ""},
        GatherCase{"pdfFromRemoteJob", "doc.pdf", "%PDF-1.4\n", PrintOrigin::RemoteJob, "PDF", ""},
        GatherCase{"onlyFXComments", "notes", "^FX first\n\n   ^fx second\r\n",
                   PrintOrigin::Dropped, "", ""},
        GatherCase{"commentsThenXA", "notes", "^FX made by hand\n^xa^XZ\n", PrintOrigin::Dropped,
                   "ZPL", "ZPL"},
        GatherCase{"textFileHoldingZpl", "label.txt", "^XA^XZ", PrintOrigin::Dropped, "", ""},
        GatherCase{"emptyFile", "label", "", PrintOrigin::Dropped, "", ""},
        GatherCase{"blankFile", "label", " \r\n\t\n", PrintOrigin::Dropped, "", ""},
        GatherCase{"binaryNoise", "label", QByteArray("\x00\xff\x10^XA", 6), PrintOrigin::Dropped,
                   "", ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A null FileItem and a path that no longer exists both give an empty list. detectFile on a folder
// yields nothing.
TEST(FileGathering, missingFileAndNullItemGiveNothing) {
    TestFolders folders;
    const Settings settings(folders);
    EXPECT_TRUE(FileGathering(settings.store).gather(FileItem(), PrintOrigin::Dropped).isEmpty());
    EXPECT_TRUE(
        settings.gather(folders.root() + QStringLiteral("/gone"), PrintOrigin::Dropped).isEmpty());
    EXPECT_FALSE(LabelLanguage::detectFile(folders.root()));
}

// Renders each found item as "relative path=detected language" and sorts the list, so tests do not
// depend on the order of the folder walk.
QStringList names(const QList<FoundFile>& found, const QString& root) {
    QStringList result;
    for (const FoundFile& item : found)
        result.append(QDir(root).relativeFilePath(item.path()) + QLatin1Char('=') +
                      item.detectedLanguage());
    result.sort();
    return result;
}

// One folder mixing label files, non-labels, a subfolder, a folder named like a label, and two
// named pipes, one with a zpl extension.
struct FolderOfLabels {
    FolderOfLabels() {
        folders.writeFile(QStringLiteral("in/a.zpl"), "^XA^XZ");
        folders.writeFile(QStringLiteral("in/label.txt"), "^XA^XZ");
        folders.writeFile(QStringLiteral("in/plain.txt"), "hello");
        folders.writeFile(QStringLiteral("in/sub/b.ZPL"), "^XA^XZ");
        folders.writeFile(QStringLiteral("in/box.zpl/inner.txt"), "x");
        folders.writeFile(QStringLiteral("in/Tool.app"), "^XA^XZ");
        folders.writeFile(QStringLiteral("in/doc.pdf"), "%PDF-1.4");
        // A pipe never ends when read; it must be passed over, not waited on.
        mkfifo(QFile::encodeName(folders.root() + QStringLiteral("/in/pipe")).constData(), 0644);
        mkfifo(QFile::encodeName(folders.root() + QStringLiteral("/in/pipe.zpl")).constData(),
               0644);
    }
    QString in() const { return folders.root() + QStringLiteral("/in"); }
    TestFolders folders;
};

// Under the defaults, only names are checked. The walk enters sub, and matches b.ZPL in any case.
// It lists the folder box.zpl and the pipe pipe.zpl by name alone, with no detected language. It
// skips label.txt, Tool.app, the plain pipe and doc.pdf. Turning IgnorePDFs off then brings
// doc.pdf in.
TEST(FileGathering, folderSearchedByExtensionWhenSkippingIncompatible) {
    FolderOfLabels f;
    Settings settings(f.folders);
    EXPECT_EQ(names(settings.gather(f.in(), PrintOrigin::WatchFolder), f.in()),
              (QStringList{QStringLiteral("a.zpl="), QStringLiteral("box.zpl="),
                           QStringLiteral("pipe.zpl="), QStringLiteral("sub/b.ZPL=")}));
    settings.store.setValue(QStringLiteral("IgnorePDFs"), false);
    EXPECT_TRUE(names(settings.gather(f.in(), PrintOrigin::WatchFolder), f.in())
                    .contains(QStringLiteral("doc.pdf=")));
}

// With skipIncompatible off, label.txt is taken by its ZPL content. a.zpl and pipe.zpl are still
// taken by name, without detection. sub/b.ZPL and box.zpl no longer appear, and neither does
// Tool.app.
TEST(FileGathering, folderChildrenByContentWhenNotSkipping) {
    FolderOfLabels f;
    Settings settings(f.folders);
    settings.store.setValue(QStringLiteral("skipIncompatible"), false);
    EXPECT_EQ(names(settings.gather(f.in(), PrintOrigin::WatchFolder), f.in()),
              (QStringList{QStringLiteral("a.zpl="), QStringLiteral("label.txt=ZPL"),
                           QStringLiteral("pipe.zpl=")}));
}

// The order is part of the contract: index 0 carries the ZPL MIME type, index 1 lists "eplII"
// among its extensions, and index 2 is PDF. The total is six.
TEST(LabelLanguage, documentTypesDeclareMimeTypes) {
    const auto& types = LabelLanguage::documentTypes();
    ASSERT_EQ(types.size(), 6);
    EXPECT_EQ(types[0].mimeType, QStringLiteral("application/x-zpl"));
    EXPECT_EQ(types[2].mimeType, QStringLiteral("application/pdf"));
    EXPECT_TRUE(types[1].extensions.contains(QStringLiteral("eplII")));
}

} // namespace
