// SPDX-License-Identifier: GPL-3.0-or-later
// Zpl::scaleExact over any label text. Input: one byte choosing the source resolution, one the
// target resolution (each followed by the bytes of an arbitrary value where it chose one), then
// the text.
#include "FuzzSupport.h"

#include "printing/ZplExactScale.h"

namespace {

// Mostly the resolutions label printers come in; else any number, so that the refusal of the ones
// the function does not take is exercised as well.
qint64 resolution(FuzzInput& input) {
    static constexpr qint64 Common[] = {152, 203, 300, 600};
    const quint8 pick = input.byte();
    switch (pick % 8) {
    case 5:
        return qint64(input.bits(2)); // 0..65535: nearly all usable
    case 6:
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
    const QByteArray scaled = Zpl::scaleExact(zpl, from, to);
    if (!usable(from) || !usable(to) || (!zpl.contains('^') && !zpl.contains('~')))
        FUZZ_CHECK(scaled == zpl);
    // Graphics grow within their budget, everything else by a few bytes per byte at most.
    FUZZ_CHECK(scaled.size() <= 64 * zpl.size() + (16 << 20));
    return 0;
}
