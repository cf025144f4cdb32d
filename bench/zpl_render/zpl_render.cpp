// SPDX-License-Identifier: GPL-3.0-or-later
// Times ZplRenderer on a typical 4 x 6 in shipping label (text in the scalable and a bitmap font,
// a Code 128, a QR code, a Data Matrix, boxes and rules, a 200 x 100 dot logo as ^GF) at 8 and
// 24 dots per mm, side by side with a blank label of the same size (the picture every label
// allocates and clears): median time of the runs, and peak memory per dot beyond the input. Each
// density and program runs in a process of its own, so that its peak memory (ru_maxrss, counted
// from the moment its input is held and the fonts and the bar code library are loaded) is its own.
//   zpl_render           both densities
//   zpl_render DPMM      one density (8, 12 or 24)
#include "render/ZplRenderer.h"

#include <QByteArray>
#include <QGuiApplication>

#include "support/ChildMeasure.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The label as a shipping system sends it, laid out in 8 dot/mm coordinates and scaled to the
// density asked for, as a driver would.
QByteArray shippingLabel(int dotsPerMm, bool blank) {
    const int k = dotsPerMm / 8 > 0 ? dotsPerMm / 8 : 1;
    const auto n = [k](int dots) { return QByteArray::number(dots * k); };
    QByteArray zpl = "^XA^CI28^PW" + QByteArray::number(qRound(101.6 * dotsPerMm)) + "^LL" +
                     QByteArray::number(qRound(152.4 * dotsPerMm)) + "^LH0,0";
    if (blank)
        return zpl + "^XZ";
    QByteArray logo; // 200 x 100 dots: stripes and a frame, ASCII hex, 25 bytes a row
    for (int row = 0; row < 100; ++row) {
        for (int col = 0; col < 25; ++col)
            logo += (row < 4 || row > 95 || col == 0 || col == 24) ? "FF"
                    : ((row / 8 + col) % 3 == 0)                   ? "F0"
                                                                   : "00";
    }
    zpl += "^FO" + n(20) + "," + n(20) + "^GB" + n(772) + "," + n(1178) + "," + n(4) + "^FS";
    zpl += "^FO" + n(40) + "," + n(40) + "^GFA,2500,2500,25," + logo + "^FS";
    zpl += "^FO" + n(280) + "," + n(40) + "^A0N," + n(40) + "," + n(36) +
           "^FDQuillmere Parcel Service^FS";
    zpl += "^FO" + n(280) + "," + n(90) + "^ADN," + n(36) + "," + n(20) + "^FDPRIORITY 1-DAY^FS";
    zpl += "^FO" + n(20) + "," + n(160) + "^GB" + n(772) + ",0," + n(3) + "^FS";
    zpl += "^FO" + n(40) + "," + n(180) + "^A0N," + n(28) + "," + n(28) + "^FB" + n(700) + ",4," +
           n(6) +
           ",L^FDSHIP TO:\\&Jane Example\\&1200 Harbour Road, Unit 7\\&Portsmouth "
           "PO1 3AX^FS";
    zpl += "^FO" + n(20) + "," + n(340) + "^GB" + n(772) + "," + n(260) + "," + n(3) + "^FS";
    zpl += "^BY" + n(3) + ",3," + n(160) + "^FO" + n(60) + "," + n(380) +
           "^BCN,,Y,N,N^FD1Z999AA10123456784^FS";
    zpl += "^FO" + n(40) + "," + n(640) + "^BQN,2," + n(6) +
           "^FDQA,https://quillmere.example/"
           "track/1Z999AA10123456784^FS";
    zpl += "^FO" + n(420) + "," + n(660) + "^BXN," + n(8) + ",200^FD1Z999AA10123456784 PO13AX^FS";
    zpl += "^FO" + n(20) + "," + n(960) + "^GB" + n(772) + "," + n(200) + "," + n(200) + "^FS";
    zpl += "^FO" + n(60) + "," + n(1000) + "^A0N," + n(110) + "," + n(90) + "^FR^FDPO1 3AX^FS";
    zpl += "^FO" + n(40) + "," + n(1172) + "^AAN," + n(18) + "," + n(10) +
           "^FDREF 2025-10-16 / 4 OF 12^FS^XZ";
    return zpl;
}

// In the child: one program at one density. Prints "<dots> <median seconds> <peak MB beyond>".
int runOne(int dotsPerMm, bool blank) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zpl_render";
    static char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);
    RenderOptions options;
    options.dotsPerMm = dotsPerMm;
    // Fonts and the bar code library load on first use, once per process: a small label with
    // each of them comes first and is not counted.
    RenderOptions small = options;
    small.widthMm = 10;
    small.heightMm = 10;
    const QByteArray warm = "^XA^FO0,0^A0N,20^FDx^FS^FO0,20^AAN^FDx^FS^FO0,40^BCN,20^FDx^FS"
                            "^FO40,0^BQN,2,1^FDQA,x^FS^FO40,40^BXN,1,200^FDx^FS^XZ";
    if (!ZplRenderer::render(warm, small).ok())
        return 1;
    const QByteArray input = shippingLabel(dotsPerMm, blank);
    malloc_trim(0);
    const double heldMb = peakMegabytes();
    const int runs = dotsPerMm >= 24 ? 30 : 100;
    std::vector<double> seconds;
    qint64 dots = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const RenderResult result = ZplRenderer::renderEach(input, options, [&](QImage label) {
            dots = qint64(label.width()) * label.height();
            return true;
        });
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!result.ok() || !result.skipped.isEmpty() || dots == 0) {
            std::fprintf(stderr, "zpl_render: the label was not drawn whole: %s\n",
                         qPrintable(result.error));
            return 1;
        }
        malloc_trim(0);
    }
    std::nth_element(seconds.begin(), seconds.begin() + runs / 2, seconds.end());
    std::printf("%lld %.9f %.3f\n", static_cast<long long>(dots), seconds[size_t(runs / 2)],
                peakMegabytes() - heldMb);
    return 0;
}

struct Figure {
    long long dots = 0;
    double seconds = 0;
    double peakMb = 0; // beyond the input held
};

// Runs one program at one density in a child process; nothing when the child failed.
std::optional<Figure> measure(const char* self, const char* density, const char* program) {
    const auto numbers = measureInChild(self, density, program);
    if (!numbers)
        return std::nullopt;
    Figure figure;
    figure.dots = static_cast<long long>((*numbers)[0]);
    figure.seconds = (*numbers)[1];
    figure.peakMb = (*numbers)[2];
    if (figure.seconds <= 0 || figure.dots <= 0)
        return std::nullopt;
    return figure;
}

int runDensity(const char* self, const char* density) {
    const std::optional<Figure> label = measure(self, density, "label");
    const std::optional<Figure> blank = measure(self, density, "blank");
    if (!label || !blank) {
        std::fprintf(stderr, "zpl_render: %s dots/mm failed\n", density);
        return 1;
    }
    const auto perDot = [](const Figure& f) { return f.peakMb * 1024 * 1024 / double(f.dots); };
    std::printf("%2s dots/mm (%lld dots)  label %7.2f ms  blank %7.2f ms  time ratio %5.2fx  "
                "peak %.2f bytes/dot beyond the input (blank %.2f)\n",
                density, label->dots, label->seconds * 1000, blank->seconds * 1000,
                label->seconds / blank->seconds, perDot(*label), perDot(*blank));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2)
        return runOne(std::atoi(argv[1]), std::strcmp(argv[2], "blank") == 0);
    std::printf("ZplRenderer, a 4 x 6 in shipping label against a blank one (median of runs; "
                "each figure's peak memory in a process of its own)\n");
    std::fflush(stdout);
    if (argc > 1)
        return runDensity(argv[0], argv[1]);
    for (const char* density : {"8", "24"}) {
        if (runDensity(argv[0], density) != 0)
            return 1;
    }
    return 0;
}
