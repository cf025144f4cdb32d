// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Download.h"
#include "intake/DownloadFolder.h"
#include "intake/Downloader.h"
#include "intake/WebJobName.h"
#include "support/EventLoop.h"
#include "support/FaultyHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TestFolders.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

QByteArray zplLabel() {
    return "^XA^FO20,20^A0N,30,30^FDtrickled^FS^XZ";
}

struct ExtensionCase {
    const char* name;
    QString text;
    QString extension;
};
void PrintTo(const ExtensionCase& c, std::ostream* os) {
    *os << c.name;
}

class AddressExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(AddressExtension, takesTheTextAfterTheLastDot) {
    EXPECT_EQ(DownloadFolder::addressExtension(GetParam().text), GetParam().extension);
}

// The name generator turns each row's name field into the test's suffix, so a single row can be
// run with a gtest filter such as Cases/AddressExtension.takesTheTextAfterTheLastDot/addressQuery.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressExtension,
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

// One row for WebJobName::ofAddress: the address given and the job name expected to be shown for
// it.
struct NameCase {
    const char* name;
    QString address;
    QString shown;
};
// Prints only the row's name in gtest messages, rather than the raw bytes of the QString members.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class WebJobNames : public ::testing::TestWithParam<NameCase> {};

// The rows show how ofAddress picks a name. It takes the last path segment, percent-decoded, with
// the query left out. If that segment has no extension or is only an extension, it falls back to
// "label from <host>", with the host lowercased and the port dropped. Decoded slashes and
// backslashes never survive, so the name cannot act as a path. Line ends and the direction mark
// are removed. Text that is not an address gives "label".
TEST_P(WebJobNames, nameTheLabelAfterItsAddressPlainAndShort) {
    EXPECT_EQ(WebJobName::ofAddress(GetParam().address), GetParam().shown);
}

// longNameKeepsItsExtension traces the shortening: 200 a's plus ".epl" become 59 a's, one ellipsis
// and ".epl", which is 64 characters. The cut falls in the stem, so the extension stays whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebJobNames,
    ::testing::Values(
        NameCase{"fileName", QStringLiteral("http://shop.test/labels/1182.zpl"),
                 QStringLiteral("1182.zpl")},
        NameCase{"decodedAndQueryLeftOut",
                 QStringLiteral("https://shop.test/l/Order%2042.ZPL?sig=a%2Fb.pdf"),
                 QStringLiteral("Order 42.ZPL")},
        NameCase{"noLabelFileName", QStringLiteral("https://shop.test/api/label?id=7.zpl"),
                 QStringLiteral("label from shop.test")},
        NameCase{"noFileName", QStringLiteral("https://Shop.Test:8443/"),
                 QStringLiteral("label from shop.test")},
        NameCase{"extensionOnly", QStringLiteral("https://shop.test/.zpl"),
                 QStringLiteral("label from shop.test")},
        NameCase{"neverAPath", QStringLiteral("https://shop.test/a%2F..%2F..%2Fb%5Cc.zpl"),
                 QStringLiteral("bc.zpl")},
        NameCase{"noLineEndsOrDirectionMarks",
                 QStringLiteral("https://shop.test/in%0Avoice%E2%80%AEgpj.pdf"),
                 QStringLiteral("invoicegpj.pdf")},
        NameCase{"longNameKeepsItsExtension",
                 QStringLiteral("https://shop.test/") + QString(200, QLatin1Char('a')) +
                     QStringLiteral(".epl"),
                 QString(59, QLatin1Char('a')) + QChar(0x2026) + QStringLiteral(".epl")},
        NameCase{"notAnAddress", QStringLiteral("not an address"), QStringLiteral("label")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// An inline label is named after the host of the page that sent it. An empty origin and the
// literal text "null" both fall back to the generic web-service name.
TEST(WebJobNames, inlineLabelIsNamedAfterThePageThatSentIt) {
    EXPECT_EQ(WebJobName::ofInlineLabel(QStringLiteral("https://shop.example.com")),
              QStringLiteral("label from shop.example.com"));
    EXPECT_EQ(WebJobName::ofInlineLabel(QString()), QStringLiteral("label from the web service"));
    EXPECT_EQ(WebJobName::ofInlineLabel(QStringLiteral("null")),
              QStringLiteral("label from the web service"));
}

// A temporary folder of the test's own (TMPDIR), so the download folder starts empty and
// parallel test processes never share its names.
class DownloadFolderFiles : public ::testing::Test {
protected:
    // ASSERT_TRUE stops SetUp before TMPDIR is touched when the temporary folder could not be
    // made. The old value is kept so that TearDown can put it back for later tests in the same
    // process.
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toUtf8());
    }
    // An empty saved value is taken to mean TMPDIR was unset. In that case it is removed rather
    // than set to an empty string.
    void TearDown() override {
        if (m_oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }
    // Only names matching DownloadedPrintJob* are listed, sorted by name. The failure tests
    // compare this list with an empty one to prove that no partial file is left behind.
    QStringList downloadedFiles() {
        return QDir(m_folder.path())
            .entryList({QStringLiteral("DownloadedPrintJob*")}, QDir::Files, QDir::Name);
    }

    // m_folder is built when the fixture is constructed, before SetUp changes TMPDIR.
    // folderIsPrivateToTheUser can only pass if the folder looks up its location after
    // construction.
    DownloadFolder m_folder;

private:
    // A QTemporaryDir removes itself and its contents when destroyed, so every test starts with an
    // empty temp folder.
    QTemporaryDir m_temp;
    QByteArray m_oldTemp;
};

// Each extension has its own counter. The first name carries no number, then 1, 2 and so on. "epl"
// starts again without a number. The unusable extension falls back to zpl and continues that
// counter at 3, because names 0 to 2 are taken.
TEST_F(DownloadFolderFiles, namesCountUpAndNeverShareAFile) {
    const QString first = m_folder.createFile(QStringLiteral("zpl")).nativePath();
    const QString second = m_folder.createFile(QStringLiteral("zpl")).nativePath();
    const QString third = m_folder.createFile(QStringLiteral("zpl")).nativePath();
    const QString other = m_folder.createFile(QStringLiteral("epl")).nativePath();
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("DownloadedPrintJob.zpl"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("DownloadedPrintJob1.zpl"));
    EXPECT_EQ(QFileInfo(third).fileName(), QStringLiteral("DownloadedPrintJob2.zpl"));
    EXPECT_EQ(QFileInfo(other).fileName(), QStringLiteral("DownloadedPrintJob.epl"));
    // An extension that cannot stand in a file name gives way to zpl.
    EXPECT_EQ(m_folder.createFile(QStringLiteral("zpl?a=1&b=2")).name(),
              QStringLiteral("DownloadedPrintJob3.zpl"));
}

// The loop creates DownloadedPrintJob.zpl and DownloadedPrintJob1.zpl to
// DownloadedPrintJob99999.zpl. Each QFile is a temporary that closes when its statement ends, so
// only the empty files remain. The next free names must then be 100000 and 100001, showing that
// numbering runs past any small fixed bound.
TEST_F(DownloadFolderFiles, namesHaveNoUpperLimit) {
    // A hundred thousand names taken, as files that were never removed once left them.
    const QDir dir(m_folder.path());
    ASSERT_TRUE(
        QFile(dir.filePath(QStringLiteral("DownloadedPrintJob.zpl"))).open(QIODevice::WriteOnly));
    for (int n = 1; n < 100000; ++n) {
        ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("DownloadedPrintJob%1.zpl").arg(n)))
                        .open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(m_folder.createFile(QStringLiteral("zpl")).name(),
              QStringLiteral("DownloadedPrintJob100000.zpl"));
    EXPECT_EQ(m_folder.createFile(QStringLiteral("zpl")).name(),
              QStringLiteral("DownloadedPrintJob100001.zpl"));
}

// The folder must sit directly in QDir::tempPath(), which now follows TMPDIR. It must carry none
// of the group or other read and write bits.
TEST_F(DownloadFolderFiles, folderIsPrivateToTheUser) {
    const QFileInfo info(m_folder.path());
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.absolutePath(), QDir::tempPath());
    EXPECT_FALSE(info.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup));
}

// Rows run in order against one folder, so their names depend on each other. The match is
// case-insensitive: "X-Application/TSPL" gives tspl. text/plain and an empty type both give zpl.
// The empty row gets suffix 1 because the text/plain row already took DownloadedPrintJob.zpl.
TEST_F(DownloadFolderFiles, saveDataPicksTheExtensionByContentType) {
    const struct {
        QString type;
        QString name;
    } cases[] = {
        {QStringLiteral("X-Application/TSPL"), QStringLiteral("DownloadedPrintJob.tspl")},
        {QStringLiteral("application/pdf"), QStringLiteral("DownloadedPrintJob.pdf")},
        {QStringLiteral("text/plain"), QStringLiteral("DownloadedPrintJob.zpl")},
        {QString(), QStringLiteral("DownloadedPrintJob1.zpl")},
    };
    // The explicit length of 8 keeps the NUL and 0xff bytes. The round trip through readAll shows
    // that saveData writes binary content unchanged.
    const QByteArray bytes("^XA\x00\xff^XZ", 8);
    for (const auto& c : cases) {
        const FileItem item = m_folder.saveData(bytes, c.type);
        EXPECT_EQ(item.name(), c.name) << qPrintable(c.type);
        EXPECT_EQ(readAll(item.nativePath()), bytes);
    }
}

// Transfers into the download folder, as links and the web service make them.
class DownloadTransfers : public DownloadFolderFiles {
protected:
    // The arguments of Download::finished as received. A null file together with a non-empty error
    // marks a failed transfer.
    struct Outcome {
        FileItem file;
        QString error;
    };

    // Runs one transfer to its end; nothing when it never ends.
    std::optional<Outcome> fetch(const QString& address, const QString& extension,
                                 const Download::Rules& rules = {.idleTimeoutMs = 1000}) {
        // outcome is declared before owner, so outcome outlives it. The download is created with
        // owner and does not outlive this call.
        std::optional<Outcome> outcome;
        QObject owner;
        Download* download = m_downloader.create(address, extension, rules, &owner);
        // The EXPECT inside the slot catches a second finished signal, which would otherwise
        // silently overwrite the first result.
        QObject::connect(download, &Download::finished,
                         [&](const FileItem& file, const QString& error) {
                             EXPECT_FALSE(outcome.has_value()) << "finished twice";
                             outcome = Outcome{file, error};
                         });
        download->start();
        // This waits up to 15 seconds. If finished never arrives, outcome stays empty and the
        // caller's ASSERT_TRUE(outcome) reports the hang.
        spinUntil([&] { return outcome.has_value(); }, 15000);
        return outcome;
    }

    QNetworkAccessManager m_network;
    // Declared after m_network and inherits m_folder from the base, so both exist when the
    // Downloader is built from them.
    Downloader m_downloader{m_network, m_folder};
};

// server.targets() records each request target as received. Exactly one request must reach it,
// with the query "?a=1&b=2" unchanged.
TEST_F(DownloadTransfers, writesTheBodyAndKeepsTheQuery) {
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.setResponse(200, "^XA^FDhello^FS^XZ");
    const QString address = server.url(QStringLiteral("/label.zpl?a=1&b=2"));
    const auto outcome = fetch(address, DownloadFolder::addressExtension(address));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->error, QString());
    EXPECT_EQ(readAll(outcome->file.nativePath()), QByteArray("^XA^FDhello^FS^XZ"));
    ASSERT_EQ(server.targets().size(), 1);
    EXPECT_EQ(server.targets().first(), QByteArray("/label.zpl?a=1&b=2"));
    // The text after the last dot ("zpl?a=1&b=2") cannot stand in a file name: zpl applies.
    EXPECT_EQ(outcome->file.name(), QStringLiteral("DownloadedPrintJob.zpl"));
}

// Each case must end with an error starting with the given text, a null file, and no
// DownloadedPrintJob file left, including the partial body of the broken server. The silent case's
// "1 seconds" comes from fetch's default idle time-out of 1000 ms. A host-less http address is
// refused like a file address. An empty expected prefix matches any text, so the broken case only
// checks that an error is present.
TEST_F(DownloadTransfers, failuresGiveTheReasonAndLeaveNothingBehind) {
    TestHttpServer silent;
    ASSERT_TRUE(silent.listen());
    silent.setSilent(true);
    TestHttpServer refusing;
    ASSERT_TRUE(refusing.listen());
    refusing.setResponse(404, "Not Found");
    TestHttpServer empty;
    ASSERT_TRUE(empty.listen());
    empty.setResponse(200, QByteArray());
    // 41 of the 1,000 bytes it promised, then the connection closes.
    FaultyHttpServer broken(FaultyHttpServer::Mode::CutShort, "^XA^FO20,20^FDpart of a label^FS",
                            1000);
    ASSERT_TRUE(broken.listen());
    const struct {
        QString address;
        QString error; // the reason starts with this
    } cases[] = {
        {silent.url(QStringLiteral("/slow.zpl")),
         QStringLiteral("The server did not answer within 1 seconds")},
        {QStringLiteral("http://127.0.0.1:1/refused.zpl"), QStringLiteral("Connection refused")},
        {QStringLiteral("file:///etc/passwd"),
         QStringLiteral("Only http and https addresses can be fetched")},
        {QStringLiteral("http:///label.zpl"),
         QStringLiteral("Only http and https addresses can be fetched")},
        {refusing.url(QStringLiteral("/missing.zpl")), QStringLiteral("The server answered 404")},
        {empty.url(QStringLiteral("/empty.zpl")), QStringLiteral("The download was empty")},
        {broken.url(QStringLiteral("/broken.zpl")), QString()}, // in Qt's words
    };
    for (const auto& c : cases) {
        const auto outcome = fetch(c.address, QStringLiteral("zpl"));
        ASSERT_TRUE(outcome) << qPrintable(c.address);
        EXPECT_FALSE(outcome->error.isEmpty()) << qPrintable(c.address);
        EXPECT_TRUE(outcome->error.startsWith(c.error))
            << qPrintable(c.address) << ": " << qPrintable(outcome->error);
        EXPECT_TRUE(outcome->file.isNull()) << qPrintable(c.address);
    }
    EXPECT_EQ(downloadedFiles(), QStringList());
}

// The idle time-out of 1500 ms is longer than the 1000 ms between bytes, so only the 2000 ms
// deadline can end this transfer.
TEST_F(DownloadTransfers, tricklingServerIsCutOffAtTheDeadline) {
    // A byte a second keeps every idle time-out from falling due.
    FaultyHttpServer trickle(FaultyHttpServer::Mode::Trickle, zplLabel(), -1, 1000);
    ASSERT_TRUE(trickle.listen());
    QElapsedTimer clock;
    clock.start();
    const auto outcome = fetch(trickle.url(QStringLiteral("/slow.zpl")), QStringLiteral("zpl"),
                               {.idleTimeoutMs = 1500, .deadlineMs = 2000});
    ASSERT_TRUE(outcome);
    // The deadline is the behaviour: not before it (less a coarse timer's 5 %), and within several
    // times it.
    EXPECT_GE(clock.elapsed(), 2000 * 95 / 100);
    // With a 2000 ms deadline, the elapsed time must be at least 1900 ms and below 8000 ms.
    EXPECT_LT(clock.elapsed(), 4 * 2000);
    // The message gives the deadline in whole seconds: 2000 ms is reported as "2 seconds".
    EXPECT_EQ(outcome->error, QStringLiteral("The download did not finish within 2 seconds"));
    EXPECT_TRUE(outcome->file.isNull());
    EXPECT_EQ(downloadedFiles(), QStringList());
}

} // namespace
