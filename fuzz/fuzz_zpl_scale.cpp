// SPDX-License-Identifier: GPL-3.0-or-later
// Zpl::scale over any label text. Input: one byte choosing the source resolution, one the target
// resolution (each followed by the bytes of an arbitrary value where it chose one), then the text.
#include "FuzzSupport.h"

#include "printing/ZplScale.h"

namespace {

// Mostly the resolutions label printers come in; else any number, so that the refusal of the ones
// the function does not take is exercised as well.
qint64 resolution(FuzzInput& input) {
    static constexpr qint64 Common[] = {152, 203, 300, 600};
    const quint8 pick = input.byte();
    switch (pick % 8) {
    case 4:
        return qint64(input.bits(2)); // 0..65535: nearly all usable
    case 5:
        return qint64(input.bits(3)); // around the upper bound of 100000
    case 6:
    case 7:
        return qint64(input.bits(8)); // anything, negative numbers too
    default:
        return Common[pick % 4];
    }
}

bool usable(qint64 dpi) {
    return dpi > 0 && dpi <= 100000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const qint64 from = resolution(input);
    const qint64 to = resolution(input);
    const QByteArray zpl = input.rest();
    const QByteArray scaled = Zpl::scale(zpl, from, to);
    if (!usable(from) || !usable(to))
        FUZZ_CHECK(scaled == zpl);
    return 0;
}
