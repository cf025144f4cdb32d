// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CallStack.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace CallStack {
namespace {

// "binary(_ZN3FooC1Ev+0x1c) [0x55...]" with the mangled name made readable.
QString readableFrame(const char* symbol) {
    QString frame = QString::fromLocal8Bit(symbol);
    const qsizetype open = frame.indexOf(QLatin1Char('('));
    const qsizetype plus = frame.indexOf(QLatin1Char('+'), open);
    if (open < 0 || plus < 0 || plus == open + 1)
        return frame;
    const QByteArray mangled = frame.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !name)
        return frame;
    return frame.left(open + 1) + QString::fromLocal8Bit(name.get()) + frame.mid(plus);
}

} // namespace

QStringList current(int skip) {
    constexpr int MaxFrames = 64;
    void* addresses[MaxFrames];
    const int count = ::backtrace(addresses, MaxFrames);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(addresses, count),
                                                         &std::free);
    QStringList frames;
    // Frame 0 is this function.
    for (int i = 1 + skip; i < count; ++i)
        frames.append(symbols ? readableFrame(symbols.get()[i])
                              : QString::number(quintptr(addresses[i]), 16));
    return frames;
}

} // namespace CallStack
