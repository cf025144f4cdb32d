// SPDX-License-Identifier: GPL-3.0-or-later
// Times Zpl::scale and Zpl::scaleExact (203 to 300 dpi) on generated label programs of 1, 10 and
// 100 MB against a plain pass that only splits the text at carets and joins it again, and the
// exact mode against the first. Each mode on each size runs in a process of its own, so that its
// peak memory (ru_maxrss, counted from the moment its input is held) is its own.
//   zpl_scale            all sizes
//   zpl_scale MEGABYTES  one size
#include "printing/ZplExactScale.h"
#include "printing/ZplScale.h"

#include <QByteArray>

#include "support/ChildMeasure.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

namespace {

// Label programs as a shipping system sends them: text fields, rules, boxes, a Code 128 and a
// QR code, a field block and an ASCII-hex logo graphic, with numbers varying from label to label.
// The logo is the same on every label, as in a batch, or (`distinctLogos`) another one on each.
QByteArray generate(qsizetype target, bool distinctLogos = false) {
    QByteArray out;
    out.reserve(target + 8192);
    QByteArray logo;
    for (int i = 0; i < 1200; ++i)
        logo += "0F1E2D3C4B5A6978"[i % 16];
    unsigned seed = 12345;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    while (out.size() < target) {
        if (distinctLogos)
            std::rotate(logo.begin(), logo.begin() + 1, logo.end());
        const QByteArray x = QByteArray::number(20 + next(600));
        const QByteArray y = QByteArray::number(20 + next(1000));
        const QByteArray pieces[] = {
            "^XA\r\n^CI28^PW812^LL1218^LH0,0^LS0\r\n^FO",
            x,
            ",",
            y,
            "^A0N,30,30^FDShip to: Jane Example^FS\r\n",
            "^FO50,100^ADN,36,20^FD1200 Harbour Road, Unit ",
            x,
            "^FS\r\n",
            "^FO40,160^GB730,3,3^FS\r\n^FO40,180^GB730,300,2,B,0^FS\r\n^BY3,3,100^FO",
            y,
            ",220^BCN,100,Y,N,N^FD1Z",
            x,
            y,
            "0420^FS\r\n",
            "^FO600,600^BQN,2,4^FDQA,https://example.com/track/",
            x,
            y,
            "^FS\r\n",
            "^FO50,700^FB700,3,10,C,0^A0N,28,28^FDFragile - handle with care^FS\r\n",
            "^FO50,800^GFA,1200,1200,20,",
            logo,
            "^FS\r\n",
            "^FT60,1100^A0N,45,45^FDREF ",
            y,
            "^FS^PQ1,0,1,Y^XZ\r\n"};
        for (const QByteArray& piece : pieces)
            out.append(piece);
    }
    return out;
}

// The plain pass Scale is measured against: split at carets, join again.
QByteArray splitJoin(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    const char* p = in.constData();
    const char* end = p + in.size();
    for (;;) {
        const char* caret = static_cast<const char*>(std::memchr(p, '^', size_t(end - p)));
        out.append(p, (caret ? caret : end) - p);
        if (!caret)
            break;
        out.append('^');
        p = caret + 1;
    }
    return out;
}

template <typename F> double bestSeconds(int runs, F&& f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::chrono::duration<double> took{};
        {
            const QByteArray out = f();
            took = std::chrono::steady_clock::now() - start;
            if (out.isEmpty())
                std::abort();
        }
        best = std::min(best, took.count());
        // Hand freed buffers back, so the peak shows what one pass holds, not the heap's leftovers.
        malloc_trim(0);
    }
    return best;
}

// The passes measured, each in a process of its own so that its peak memory is its own.
struct Mode {
    const char* name;
    bool distinctLogos;
    QByteArray (*pass)(const QByteArray&);
};

const Mode Modes[] = {
    {"plain", false, [](const QByteArray& in) { return splitJoin(in); }},
    {"scale", false, [](const QByteArray& in) { return Zpl::scale(in, 203, 300); }},
    {"exact", false, [](const QByteArray& in) { return Zpl::scaleExact(in, 203, 300); }},
    {"scale-distinct", true, [](const QByteArray& in) { return Zpl::scale(in, 203, 300); }},
    {"exact-distinct", true, [](const QByteArray& in) { return Zpl::scaleExact(in, 203, 300); }},
};

// In the child: one mode on one size. Prints "<MB> <best seconds> <peak MB beyond the input>":
// the peak counts from the moment the input is held, so it is what the pass itself adds.
int runMode(int megabytes, const char* name) {
    const Mode* mode = std::find_if(std::begin(Modes), std::end(Modes), [name](const Mode& m) {
        return std::strcmp(m.name, name) == 0;
    });
    if (mode == std::end(Modes))
        return 2;
    const QByteArray input = generate(qsizetype(megabytes) * 1024 * 1024, mode->distinctLogos);
    malloc_trim(0);
    const double heldMb = peakMegabytes();
    const int runs = megabytes >= 100 ? 3 : 10;
    const double seconds = bestSeconds(runs, [&] { return mode->pass(input); });
    std::printf("%.6f %.9f %.3f\n", double(input.size()) / (1024.0 * 1024.0), seconds,
                peakMegabytes() - heldMb);
    return 0;
}

struct Figure {
    double mb = 0;
    double seconds = 0;
    double peakMb = 0; // beyond the input held
};

// Runs one mode on one size in a child process; nothing when the child failed.
std::optional<Figure> measure(const char* self, const char* size, const char* mode) {
    const auto numbers = measureInChild(self, size, mode);
    if (!numbers)
        return std::nullopt;
    Figure figure;
    figure.mb = (*numbers)[0];
    figure.seconds = (*numbers)[1];
    figure.peakMb = (*numbers)[2];
    if (figure.seconds <= 0)
        return std::nullopt;
    return figure;
}

int runSize(const char* self, const char* size) {
    Figure figures[std::size(Modes)];
    for (size_t i = 0; i < std::size(Modes); ++i) {
        const std::optional<Figure> figure = measure(self, size, Modes[i].name);
        if (!figure) {
            std::fprintf(stderr, "zpl_scale: %s on %s MB failed\n", Modes[i].name, size);
            return 1;
        }
        figures[i] = *figure;
    }
    const auto& [plain, scale, exact, scaleDistinct, exactDistinct] = figures;
    const double mb = plain.mb;
    std::printf("%6.1f MB  plain %7.1f MB/s  peak %6.1f MB beyond the input (%.2fx input)\n", mb,
                mb / plain.seconds, plain.peakMb, plain.peakMb / mb);
    std::printf("%6.1f MB  scale %7.1f MB/s  time ratio %4.2fx the plain pass  peak %6.1f MB "
                "beyond the input (%.2fx input)\n",
                mb, mb / scale.seconds, scale.seconds / plain.seconds, scale.peakMb,
                scale.peakMb / mb);
    std::printf("%6.1f MB  exact %7.1f MB/s  time ratio %4.2fx the plain pass, %4.2fx scale  peak "
                "%6.1f MB beyond the input (%.2fx input)\n",
                mb, mb / exact.seconds, exact.seconds / plain.seconds,
                exact.seconds / scale.seconds, exact.peakMb, exact.peakMb / mb);
    std::printf("%6.1f MB  exact, another logo on each label %7.1f MB/s  time ratio %4.2fx scale  "
                "peak %6.1f MB beyond the input (%.2fx input)\n",
                mb, mb / exactDistinct.seconds, exactDistinct.seconds / scaleDistinct.seconds,
                exactDistinct.peakMb, exactDistinct.peakMb / mb);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2)
        return runMode(std::atoi(argv[1]), argv[2]);
    std::printf("Zpl::scale and Zpl::scaleExact 203 -> 300 dpi against a split-and-join pass "
                "(best of runs; each mode's peak memory in a process of its own)\n");
    std::fflush(stdout);
    if (argc > 1)
        return runSize(argv[0], argv[1]);
    for (const char* size : {"1", "10", "100"}) {
        if (runSize(argv[0], size) != 0)
            return 1;
    }
    return 0;
}
