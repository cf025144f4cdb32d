// SPDX-License-Identifier: GPL-3.0-or-later
// ZplRenderer over any label program. Input: one byte choosing the density (8, 12 or 24 dots per
// mm), one choosing the label size (none, taking the program's, or one of up to 100 x 150 mm from
// the next two bytes), then the program. Every picture must stay within a label's bounds, all of
// them within the bound on a program, and a refused program gives a reason and no pictures.
#include "FuzzSupport.h"

#include "render/ZplRenderer.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Text is drawn with a GUI application's fonts, never on a display. Qt gets arguments of its
    // own: libFuzzer's are none of its business.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_zpl_render";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    static constexpr int Densities[] = {8, 12, 24};
    RenderOptions options;
    options.dotsPerMm = Densities[input.byte() % 3];
    if (input.byte() % 2 == 1) {
        options.widthMm = 1 + input.byte() % 100;
        options.heightMm = 1 + input.byte() % 150;
    }
    const QByteArray zpl = input.rest();
    // As the previews call it: every label at once, within the bound on all of them together.
    const RenderResult result = ZplRenderer::render(zpl, options);
    qint64 total = 0;
    for (const QImage& label : result.labels) {
        FUZZ_CHECK(!label.isNull());
        FUZZ_CHECK(qint64(label.width()) * label.height() <= 32'000'000);
        total += qint64(label.width()) * label.height();
    }
    FUZZ_CHECK(total <= 256'000'000);
    FUZZ_CHECK(result.ok() ? true : !result.error.isEmpty() && result.labels.isEmpty());
    return 0;
}
