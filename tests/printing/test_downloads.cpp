// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/Downloads.h"
#include "support/TestFolders.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct ExtensionCase {
    const char* name;
    QString text;
    QString extension;
};
void PrintTo(const ExtensionCase& c, std::ostream* os) {
    *os << c.name;
}

class UrlExtension : public ::testing::TestWithParam<ExtensionCase> {};

// URLExtension takes the text after the last dot; no dot, a leading dot only, or a space in that
// text gives empty, and a slash does not stop it, so "example.com/label" gives "com/label".
TEST_P(UrlExtension, takesTheTextAfterTheLastDot) {
    EXPECT_EQ(FileHandling::URLExtension(GetParam().text), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlExtension,
    ::testing::Values(ExtensionCase{"noDot", QStringLiteral("label"), QString()},
                      ExtensionCase{"dotFile", QStringLiteral(".profile"), QString()},
                      ExtensionCase{"simple", QStringLiteral("a.b"), QStringLiteral("b")},
                      ExtensionCase{"spaceInLastField", QStringLiteral("a.b c"), QString()},
                      ExtensionCase{"addressPath", QStringLiteral("http://example.com/label.zpl"),
                                    QStringLiteral("zpl")},
                      ExtensionCase{"addressQuery",
                                    QStringLiteral("http://example.com/get?f=x.zpl"),
                                    QStringLiteral("zpl")},
                      ExtensionCase{"hostOnlyDot", QStringLiteral("http://example.com/label"),
                                    QStringLiteral("com/label")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class DownloadFiles : public ::testing::Test {
protected:
    // Deletes every DownloadedPrintJob file in the download folder; TearDown repeats it so no file
    // outlives the test.
    void SetUp() override {
        // Start from an empty download folder so the names are predictable.
        QDir dir(FileHandling::downloadFolder());
        for (const QString& name :
             dir.entryList({QStringLiteral("DownloadedPrintJob*")}, QDir::Files))
            dir.remove(name);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(DownloadFiles, namesCountUpAndNeverShareAFile) {
    const QString first = FileHandling::createDownloadFile(QStringLiteral("zpl")).nativePath();
    const QString second = FileHandling::createDownloadFile(QStringLiteral("zpl")).nativePath();
    const QString third = FileHandling::createDownloadFile(QStringLiteral("zpl")).nativePath();
    const QString other = FileHandling::createDownloadFile(QStringLiteral("epl")).nativePath();
    // The first file of an extension has no number, the next ones count up from 1, and each
    // extension counts on its own.
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("DownloadedPrintJob.zpl"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("DownloadedPrintJob1.zpl"));
    EXPECT_EQ(QFileInfo(third).fileName(), QStringLiteral("DownloadedPrintJob2.zpl"));
    EXPECT_EQ(QFileInfo(other).fileName(), QStringLiteral("DownloadedPrintJob.epl"));
}

TEST_F(DownloadFiles, folderIsPrivateToTheUser) {
    const QFileInfo info(FileHandling::downloadFolder());
    EXPECT_TRUE(info.isDir());
    // No group or other read or write bit may be set on the download folder.
    EXPECT_FALSE(info.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup));
}

TEST_F(DownloadFiles, saveDataPicksTheExtensionByContentType) {
    // The content type is matched regardless of case; text/plain and an empty type both fall back
    // to zpl, so the last case gets the number 1 after the zpl file made just before it.
    const struct {
        QString type;
        QString name;
    } cases[] = {
        {QStringLiteral("X-Application/TSPL"), QStringLiteral("DownloadedPrintJob.tspl")},
        {QStringLiteral("application/pdf"), QStringLiteral("DownloadedPrintJob.pdf")},
        {QStringLiteral("text/plain"), QStringLiteral("DownloadedPrintJob.zpl")},
        {QString(), QStringLiteral("DownloadedPrintJob1.zpl")},
    };
    // The NUL and 0xff bytes check that binary data is written unchanged; the length is given
    // because of the embedded NUL.
    const QByteArray bytes("^XA\x00\xff^XZ", 8);
    for (const auto& c : cases) {
        const FileItem item = FileHandling::SaveData(bytes, c.type);
        EXPECT_EQ(item.name(), c.name) << qPrintable(c.type);
        EXPECT_EQ(readAll(item.nativePath()), bytes);
    }
}

TEST_F(DownloadFiles, saveUrlWritesTheBodyAndKeepsTheQuery) {
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.setResponse(200, "^XA^FDhello^FS^XZ");
    std::optional<FileItem> saved;
    FileHandling::SaveURL(server.url(QStringLiteral("/label.zpl%3Fa%3D1%26b%3D2")),
                          [&](const FileItem& item) { saved = item; });
    // Runs the event loop until the callback has delivered a file or 10000 passes.
    ASSERT_TRUE(spinUntil([&] { return saved.has_value(); }, 10000));
    EXPECT_EQ(readAll(saved->nativePath()), QByteArray("^XA^FDhello^FS^XZ"));
    ASSERT_EQ(server.targets().size(), 1);
    // The escaped "?", "=" and "&" in the address reach the server as a real query.
    EXPECT_EQ(server.targets().first(), QByteArray("/label.zpl?a=1&b=2"));
    // The text after the last dot ("zpl?a=1&b=2") cannot stand in a file name: zpl applies.
    EXPECT_EQ(saved->name(), QStringLiteral("DownloadedPrintJob.zpl"));
}

TEST_F(DownloadFiles, saveUrlFailuresLeaveAMissingOrEmptyFile) {
    TestHttpServer silent;
    ASSERT_TRUE(silent.listen());
    silent.setSilent(true);
    // Each failure must still call the callback, with a file that is missing or empty, both of
    // which read back as empty.
    const QStringList addresses = {
        silent.url(QStringLiteral("/slow.zpl")),          // never answers: time-out
        QStringLiteral("http://127.0.0.1:1/refused.zpl"), // connection refused
        QStringLiteral("file:///etc/passwd"),             // not http or https
    };
    for (const QString& address : addresses) {
        std::optional<FileItem> saved;
        FileHandling::SaveURL(address, [&](const FileItem& item) { saved = item; });
        // The longer wait leaves room for the silent server's time-out.
        ASSERT_TRUE(spinUntil([&] { return saved.has_value(); }, 15000)) << qPrintable(address);
        EXPECT_TRUE(readAll(saved->nativePath()).isEmpty()) << qPrintable(address);
    }
}

} // namespace
