// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property the fuzzer found broken: the run stops and libFuzzer keeps the input as a crash.
[[noreturn]] inline void fuzzFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, condition);
    std::abort();
}
#define FUZZ_CHECK(condition) ((condition) ? void(0) : fuzzFailed(#condition, __FILE__, __LINE__))

// A fuzz input read from the front: its first bytes choose the parameters, the rest is the text
// under test. An input too short for a choice reads zeros, so every input is usable.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    quint8 byte() { return m_offset < m_size ? m_data[m_offset++] : 0; }

    // `count` bytes (at most 8), little-endian.
    quint64 bits(int count) {
        quint64 value = 0;
        for (int i = 0; i < count; ++i)
            value |= quint64(byte()) << (8 * i);
        return value;
    }

    QByteArray rest() const {
        return QByteArray(reinterpret_cast<const char*>(m_data + m_offset),
                          qsizetype(m_size - m_offset));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

// A printer resolution: mostly the ones label printers come in; else any number, so that the
// refusal of the ones the translations do not take is exercised as well.
inline qint64 fuzzResolution(FuzzInput& input) {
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

inline QByteArray wholeInput(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
