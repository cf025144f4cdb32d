// SPDX-License-Identifier: GPL-3.0-or-later
// skelvane-zpl-render: one PNG per label, numbered when there are several.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct CommandRun {
    int exitCode = -1;
    QString errors;
};

CommandRun render(const QTemporaryDir& dir, const QByteArray& zpl, const QStringList& options) {
    QFile in(dir.filePath(QStringLiteral("in.zpl")));
    EXPECT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(zpl);
    in.close();
    QProcess process;
    process.start(QStringLiteral(SKELVANE_BINARY_DIR "/tools/zpl-render/skelvane-zpl-render"),
                  options + QStringList{in.fileName(), dir.filePath(QStringLiteral("out.png"))});
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

TEST(ZplRenderCommand, onePictureForOneLabelAtTheGivenSize) {
    QTemporaryDir dir;
    const CommandRun run = render(dir, "^XA^FO0,0^GB10,10,10^FS^XY^XZ",
                                  {QStringLiteral("--dpmm"), QStringLiteral("12"),
                                   QStringLiteral("--size"), QStringLiteral("50x25")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("out.png"))).size(), QSize(600, 300));
    EXPECT_TRUE(run.errors.contains(QLatin1String("skipped ^XY (1)")));
}

TEST(ZplRenderCommand, numberedPicturesForSeveralLabels) {
    QTemporaryDir dir;
    const CommandRun run = render(dir, "^XA^PW20^LL10^XZ^XA^PW30^LL10^XZ^XA^PW40^LL10^XZ", {});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.png"))));
    for (const int n : {1, 2, 3}) {
        EXPECT_EQ(QImage(dir.filePath(QStringLiteral("out-%1.png").arg(n))).width(), 10 + 10 * n);
    }
}

TEST(ZplRenderCommand, refusalsAndMistakesFail) {
    QTemporaryDir dir;
    const CommandRun refused = render(dir, "^XA^PW9000^LL9000^XZ", {});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.contains(QLatin1String("32 million")));
    EXPECT_EQ(render(dir, "no label here", {}).exitCode, 1);
    EXPECT_EQ(render(dir, "^XA^XZ", {QStringLiteral("--dpmm"), QStringLiteral("10")}).exitCode, 1);
    EXPECT_EQ(render(dir, "^XA^XZ", {QStringLiteral("--size"), QStringLiteral("50")}).exitCode, 2);
}

} // namespace
