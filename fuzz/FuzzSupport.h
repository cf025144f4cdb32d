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

inline QByteArray wholeInput(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
