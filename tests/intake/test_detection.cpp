// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"
#include "intake/Detection.h"
#include "support/TestFolders.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using FileHandling::FoundItem;
using FileHandling::GetUsableFiles;

struct DetectionCase {
    const char* name;
    const char* fileName;
    QByteArray content;
    // The origin is part of the decision: the same "%PDF-1.4" content in doc.pdf gives PDF from
    // PrintFrom::RemoteJob but nothing from PrintFrom::Dropped in the cases below.
    PrintFrom origin;
    const char* typeName; // empty: nothing usable
    // In these cases it is empty when the extension names the type (label.ZPL2 gives ZPL2 with no
    // override) and repeats the language name when the type comes from the content (a "label" with
    // no extension holding ^XA gives ZPL and override ZPL).
    const char* typeOverride;
};

// gtest prints a parameter with PrintTo in failure messages; printing only the name keeps binary
// content such as the NUL byte of binaryNoise out of the output.
void PrintTo(const DetectionCase& c, std::ostream* os) {
    *os << c.name;
}

class Detection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, oneFile) {
    const DetectionCase& c = GetParam();
    TestFolders folders;
    // The App over the test's support folder is built before detection, because detection reads
    // preferences through it: the folder tests below get different lists after changing IgnorePDFs
    // or skipIncompatible with app.prefs().
    App app(folders.supportFolder());
    const QString path = folders.writeFile(QString::fromLatin1(c.fileName), c.content);
    const QList<FoundItem> found = GetUsableFiles(FileItem(path), c.origin);
    // An empty expected type name means the case expects GetUsableFiles to return an empty list.
    if (QByteArray(c.typeName).isEmpty()) {
        EXPECT_TRUE(found.isEmpty());
        return;
    }
    // ASSERT rather than EXPECT, so the test stops before found[0] is read from a list that is
    // empty or too long.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].FilePath, path);
    EXPECT_EQ(found[0].typeName(), QString::fromLatin1(c.typeName));
    EXPECT_EQ(found[0].TypeOverride, QString::fromLatin1(c.typeOverride));
}

// The last argument names each instance after its case, so a failure reads as
// Cases/Detection.oneFile/tsplMarkersBeatXA. In that case the content begins with ^XA and still
// gives TSPL. binaryNoise passes the length 6 because a QByteArray built from a bare char pointer
// would stop at the leading NUL and hold nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Detection,
    ::testing::Values(
        DetectionCase{"noExtensionStartingWithXA", "label", "\r\n  \t^XA^FO10,10^FDHi^FS^XZ\r\n",
                      PrintFrom::Dropped, "ZPL", "ZPL"},
        DetectionCase{"upperCaseZpl2", "label.ZPL2", "anything", PrintFrom::Dropped, "ZPL2", ""},
        DetectionCase{"lowerCaseZplii", "label.zplii", "", PrintFrom::Dropped, "ZPLII", ""},
        DetectionCase{"mixedCaseEplII", "label.eplII", "N\nP1\n", PrintFrom::Dropped, "EPLII", ""},
        DetectionCase{"tsplMarkersBeatXA", "job", "^XA\nsize 4,6\ncls\nText 1\nprint 1\n",
                      PrintFrom::Dropped, "TSPL", "TSPL"},
        DetectionCase{"dplStart", "job", "\x02n\r\n\x02L\r\nD11\r\nE\r\n", PrintFrom::Dropped,
                      "DPL", "DPL"},
        DetectionCase{"lowerCasePdfMarkerFromRemoteJob", "doc", "%pdf-1.4\n%\xe2\xe3\n",
                      PrintFrom::RemoteJob, "PDF", "PDF"},
        DetectionCase{"pdfDroppedWhilePdfsIgnored", "doc.pdf", "%PDF-1.4\n", PrintFrom::Dropped, "",
                      ""},
        DetectionCase{"pdfFromRemoteJob", "doc.pdf", "%PDF-1.4\n", PrintFrom::RemoteJob, "PDF", ""},
        DetectionCase{"onlyFXComments", "notes", "^FX first\n\n   ^fx second\r\n",
                      PrintFrom::Dropped, "", ""},
        DetectionCase{"commentsThenXA", "notes", "^FX made by hand\n^xa^XZ\n", PrintFrom::Dropped,
                      "ZPL", "ZPL"},
        DetectionCase{"textFileHoldingZpl", "label.txt", "^XA^XZ", PrintFrom::Dropped, "", ""},
        DetectionCase{"emptyFile", "label", "", PrintFrom::Dropped, "", ""},
        DetectionCase{"blankFile", "label", " \r\n\t\n", PrintFrom::Dropped, "", ""},
        DetectionCase{"binaryNoise", "label", QByteArray("\x00\xff\x10^XA", 6), PrintFrom::Dropped,
                      "", ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A null item and a path that does not exist both give an empty list instead of an error.
TEST(Detection, missingFileAndNullItemGiveNothing) {
    TestFolders folders;
    App app(folders.supportFolder());
    EXPECT_TRUE(GetUsableFiles(FileItem(), PrintFrom::Dropped).isEmpty());
    EXPECT_TRUE(
        GetUsableFiles(FileItem(folders.root() + QStringLiteral("/gone")), PrintFrom::Dropped)
            .isEmpty());
    QString type = QStringLiteral("unchanged");
    // IsUsableType returns false for a folder and leaves its out parameter untouched, which the
    // sentinel "unchanged" checks.
    EXPECT_FALSE(FileHandling::IsUsableType(FileItem(folders.root()), type));
    EXPECT_EQ(type, QStringLiteral("unchanged"));
}

// Turns results into sorted "relative-path=override" strings, so the comparison does not depend on
// the order the folder was listed in; for example in/sub/b.ZPL found by extension under "in"
// becomes "sub/b.ZPL=".
QStringList names(const QList<FoundItem>& found, const QString& root) {
    QStringList result;
    for (const FoundItem& item : found)
        result.append(QDir(root).relativeFilePath(item.FilePath) + QLatin1Char('=') +
                      item.TypeOverride);
    result.sort();
    return result;
}

struct FolderOfLabels {
    FolderOfLabels() {
        folders.writeFile(QStringLiteral("in/a.zpl"), "^XA^XZ");
        folders.writeFile(QStringLiteral("in/label.txt"), "^XA^XZ");
        folders.writeFile(QStringLiteral("in/plain.txt"), "hello");
        folders.writeFile(QStringLiteral("in/sub/b.ZPL"), "^XA^XZ");
        // A folder whose own name ends in .zpl, holding a file that is not a label.
        folders.writeFile(QStringLiteral("in/box.zpl/inner.txt"), "x");
        // ZPL content under a name with a different extension.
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

// Under the preferences the App starts with, entries are chosen by extension only. Case is ignored
// (sub/b.ZPL), subfolders are searched, the folder box.zpl is listed as itself, and pipe.zpl is
// listed without being read. label.txt, Tool.app and doc.pdf are left out.
TEST(Detection, folderSearchedByExtensionWhenSkippingIncompatible) {
    FolderOfLabels f;
    App app(f.folders.supportFolder());
    EXPECT_EQ(names(GetUsableFiles(FileItem(f.in()), PrintFrom::WatchFolder), f.in()),
              (QStringList{QStringLiteral("a.zpl="), QStringLiteral("box.zpl="),
                           QStringLiteral("pipe.zpl="), QStringLiteral("sub/b.ZPL=")}));
    // With IgnorePDFs off, the same search also lists doc.pdf.
    app.prefs().set(QStringLiteral("IgnorePDFs"), false);
    EXPECT_TRUE(names(GetUsableFiles(FileItem(f.in()), PrintFrom::WatchFolder), f.in())
                    .contains(QStringLiteral("doc.pdf=")));
}

// With skipIncompatible off, label.txt is listed with override ZPL because of its content, and
// a.zpl and pipe.zpl are listed by extension. The expected list has no entry from a subfolder, and
// Tool.app is absent despite its ZPL content.
TEST(Detection, folderChildrenByContentWhenNotSkipping) {
    FolderOfLabels f;
    App app(f.folders.supportFolder());
    app.prefs().set(QStringLiteral("skipIncompatible"), false);
    EXPECT_EQ(names(GetUsableFiles(FileItem(f.in()), PrintFrom::WatchFolder), f.in()),
              (QStringList{QStringLiteral("a.zpl="), QStringLiteral("label.txt=ZPL"),
                           QStringLiteral("pipe.zpl=")}));
}

// Index 0 is ZPL, 1 is EPL (whose extensions include eplII) and 2 is PDF; six entries in all.
TEST(Detection, fileTypesDeclareMimeTypes) {
    const auto& types = FileHandling::FileTypes1();
    ASSERT_EQ(types.size(), 6);
    EXPECT_EQ(types[0].MimeType, QStringLiteral("application/x-zpl"));
    EXPECT_EQ(types[2].MimeType, QStringLiteral("application/pdf"));
    EXPECT_TRUE(types[1].Extensions.contains(QStringLiteral("eplII")));
}

} // namespace
