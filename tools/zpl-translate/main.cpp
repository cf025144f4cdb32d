// SPDX-License-Identifier: GPL-3.0-or-later
// Translates the label program on standard input between printer resolutions and writes it to
// standard output, with the translation the app uses:
//   skelvane-zpl-translate FROM_DPI TO_DPI [--exact]
#include "printing/ZplExactScale.h"
#include "printing/ZplScale.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool exact = argc == 4 && std::strcmp(argv[3], "--exact") == 0;
    if (argc != 3 && !exact) {
        std::fprintf(stderr, "usage: %s FROM_DPI TO_DPI [--exact]\n", argv[0]);
        return 2;
    }
    const qint64 from = std::atoll(argv[1]);
    const qint64 to = std::atoll(argv[2]);
    QByteArray input;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        input.append(buffer, qsizetype(n));
    const QByteArray output =
        exact ? Zpl::scaleExact(input, from, to) : Zpl::scale(input, from, to);
    return std::fwrite(output.constData(), 1, size_t(output.size()), stdout) ==
                   size_t(output.size())
               ? 0
               : 1;
}
