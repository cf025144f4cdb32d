// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual printer's pictures of a job: named after the job's file, one per label, written
// whole; a job that cannot be drawn gives a reason and never a half-written picture.
#include "LabelPictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct PictureCase {
    const char* name;
    QByteArray job;
    QStringList pictures; // written beside job.prn, in order
    bool error;
    qint64 maxTotalDots = 256'000'000;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelPicturesTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(LabelPicturesTest, picturesBesideTheJob) {
    const PictureCase& c = GetParam();
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("job.prn"));
    const LabelPictures::Outcome outcome = LabelPictures(8, c.maxTotalDots).write(c.job, job);
    QStringList expected;
    for (const QString& picture : c.pictures)
        expected.append(dir.filePath(picture));
    EXPECT_EQ(outcome.files, expected);
    EXPECT_EQ(!outcome.error.isEmpty(), c.error) << outcome.error.toStdString();
    // Only the pictures named: no temporary file left behind.
    QStringList present = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(present, c.pictures);
    for (const QString& picture : expected)
        EXPECT_EQ(QImage(picture).size(), QSize(80, 40)) << picture.toStdString();
}

const QByteArray Label = "^XA^PW80^LL40^FO0,0^GB10,10,10^FS^XZ";

INSTANTIATE_TEST_SUITE_P(
    Jobs, LabelPicturesTest,
    ::testing::Values(PictureCase{"oneLabel", Label, {QStringLiteral("job.png")}, false},
                      PictureCase{"severalLabels",
                                  Label + Label + Label,
                                  {QStringLiteral("job-1.png"), QStringLiteral("job-2.png"),
                                   QStringLiteral("job-3.png")},
                                  false},
                      PictureCase{"refused", "^XA^GFA,8000000,8000000,1000,FF^XZ", {}, true},
                      PictureCase{"notZpl", "N\nA50,0,0,1,1,1,N,\"EPL\"\nP1\n", {}, false},
                      // Pictures stop at the bound on a job's dots; those written stay whole.
                      PictureCase{"tooManyDots",
                                  Label + Label + Label,
                                  {QStringLiteral("job-1.png"), QStringLiteral("job-2.png")},
                                  true,
                                  2 * 80 * 40}),
    [](const ::testing::TestParamInfo<PictureCase>& param) {
        return std::string(param.param.name);
    });

TEST(LabelPictures, densityFromResolution) {
    EXPECT_EQ(LabelPictures::dotsPerMm(203), 8);
    EXPECT_EQ(LabelPictures::dotsPerMm(300), 12);
    EXPECT_EQ(LabelPictures::dotsPerMm(600), 24);
    EXPECT_EQ(LabelPictures::dotsPerMm(72), 0);
}

} // namespace
