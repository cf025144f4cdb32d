// SPDX-License-Identifier: GPL-3.0-or-later
// Programs from anywhere: extreme numbers, endless data and damaged labels are drawn or refused,
// never a crash, a hang or a picture beyond the bounds.
#include "RenderTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

void expectBounded(const RenderResult& result) {
    for (const QImage& label : result.labels)
        EXPECT_LE(qint64(label.width()) * label.height(), 32'000'000);
    if (!result.ok()) {
        EXPECT_TRUE(result.labels.isEmpty());
    }
}

class RenderHostile : public ::testing::TestWithParam<QByteArray> {};

TEST_P(RenderHostile, drawsOrRefusesWithinBounds) {
    for (const int dotsPerMm : {8, 24})
        expectBounded(RenderTest::renderAt(GetParam(), dotsPerMm));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, RenderHostile,
    ::testing::Values("^XA^FO-99999,-99999^A0R,32000,32000^FDWWWWWWWW^FS^XZ",
                      "^XA^FO30000,30000^A0B,32000,1^FDWWWW^FS^XZ",
                      "^XA^FO0,0^A0N,20^FB32000,9999,-9999,J,9999^FD" +
                          QByteArray("word ").repeated(5000) + "^FS^XZ",
                      "^XA^FO0,0^AGN,600,400^FB1,9999^FD" + QByteArray(60000, 'W') + "^FS^XZ",
                      "^XA^FO0,0^BQN,2,10^FDQA," + QByteArray(70000, '9') + "^FS^XZ",
                      "^XA^BY10^FO0,0^BCN,32000^FD" + QByteArray(5000, 'A') + "^FS^XZ",
                      "^XA^FO0,0^BXN,1000,200^FD" + QByteArray(3000, 'x') + "^FS^XZ",
                      "^XA^FO0,0^B7N,32000,8,30^FD" + QByteArray(2000, 'x') + "^FS^XZ",
                      "^XA^GB32000,32000,1^GC4095,1^GE4095,4095,1^GD32000,32000,32000^XZ",
                      "^XA^LH32000,32000^LS-9999^LT-120^FO0,0^GB9,9,9^XZ",
                      "^XA^GFA,99999999999999999999,4,,FF^GFB,4,4,0,^GFZ,1,1,1,^GF^XZ",
                      "^XA^FH^FD__________^FH\x7f^FD\x7f\x7f^FS^CI28^FD\xff\xfe\xc3^FS^XZ",
                      "^XA^DF^FS^XF^XF^FN^FN99999^FD^XZ^XA^XF^XZ",
                      "~DG,,,^XG,99,99^IM^XA^XGR:NONE.GRF^XZ",
                      "^XA^XA^XA^FO^FT^FB^TB^A^A@^CF^CFZ,0,0^BY0,0,0^FW^FWX^PW^LL^XZ^XZ",
                      QByteArray("^XA^PW1^LL1^XZ").repeated(2000),
                      // A word a little too wide for its block, in the proportional font.
                      "^XA^FO0,0^A0N,1,1^FB2000,2^FD" + QByteArray(20000, 'i') + "^FS^XZ",
                      QByteArray("^XA") + QByteArray("^FO0,0^A0N,2000,2000^FDW^FS").repeated(5000) +
                          "^XZ",
                      QByteArray("^XA^FO1,1^FR^GB5,5,5^FS").repeated(3000) + "^XZ"));

// Damaged versions of real labels: bytes flipped, cut and repeated at random (seeded).
TEST(RenderHostile, damagedLabelsNeverCrash) {
    const QDir labels(QStringLiteral(SKELVANE_SOURCE_DIR "/tools/zpl-fidelity/labels"));
    QRandomGenerator random(20251016);
    for (const QString& name : labels.entryList({QStringLiteral("*.zpl")})) {
        QFile file(labels.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        for (int round = 0; round < 8; ++round) {
            QByteArray damaged = original;
            for (int edit = 0; edit < 6; ++edit) {
                const qsizetype at = random.bounded(damaged.size());
                switch (random.bounded(3)) {
                case 0:
                    damaged[at] = char(random.bounded(256));
                    break;
                case 1:
                    damaged.remove(at, random.bounded(40));
                    break;
                default:
                    damaged.insert(at, damaged.mid(at, random.bounded(40)));
                }
            }
            expectBounded(RenderTest::renderAt(damaged, 8));
        }
    }
}

} // namespace
