// SPDX-License-Identifier: GPL-3.0-or-later
// Zpl::setSize over any label text. Input: one byte choosing the resolution (followed by three
// bytes where it chose an arbitrary one), three bytes each for the width and the height in
// inches, then the text.
#include "FuzzSupport.h"

#include "printing/ZplSetSize.h"

namespace {

// What the printer record gives: a common resolution, or any that PrinterInfo::dotsPerInch can
// read from a queue (it stops after the digit that passes 100000).
qint64 resolution(FuzzInput& input) {
    static constexpr qint64 Common[] = {152, 203, 300, 600};
    const quint8 pick = input.byte();
    if (pick % 2 == 0)
        return Common[(pick / 2) % 4];
    return qint64(input.bits(3) % 1000010);
}

// Inches as LabelPrinter hands them over: whole, of either sign, below a million.
qint64 inches(FuzzInput& input) {
    return qint64(input.bits(3) % 1999999) - 999999;
}

bool hasCommand(const QByteArray& text, const char* name) {
    return text.toUpper().contains(name);
}

// The line the first ^NAME becomes.
QByteArray commandLine(const char* name, qint64 value) {
    return QByteArray("\n").append(name).append(QByteArray::number(value)).append('\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const qint64 dpi = resolution(input);
    const qint64 width = inches(input);
    const qint64 height = inches(input);
    const QByteArray zpl = input.rest();
    const QByteArray sized = Zpl::setSize(zpl, dpi, width, height);
    if (!hasCommand(zpl, "^PW") && !hasCommand(zpl, "^LL"))
        FUZZ_CHECK(sized == zpl);
    if (hasCommand(zpl, "^PW"))
        FUZZ_CHECK(sized.contains(commandLine("^PW", dpi * width)));
    if (hasCommand(zpl, "^LL"))
        FUZZ_CHECK(sized.contains(commandLine("^LL", dpi * height)));
    return 0;
}
