// SPDX-License-Identifier: GPL-3.0-or-later
// Zpl::scaleExact over any label text. Input: one byte choosing the source resolution, one the
// target resolution (each followed by the bytes of an arbitrary value where it chose one), then
// the text.
#include "FuzzSupport.h"

#include "printing/ZplExactScale.h"
#include "printing/ZplScale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const qint64 from = fuzzResolution(input);
    const qint64 to = fuzzResolution(input);
    const QByteArray zpl = input.rest();
    const QByteArray scaled = Zpl::scaleExact(zpl, from, to);
    if (!Zpl::isUsableResolution(from) || !Zpl::isUsableResolution(to) ||
        (!zpl.contains('^') && !zpl.contains('~')))
        FUZZ_CHECK(scaled == zpl);
    // Graphics grow within their 32 MiB budget, everything else by a few bytes per byte at most.
    FUZZ_CHECK(scaled.size() <= 64 * zpl.size() + (32 << 20));
    return 0;
}
