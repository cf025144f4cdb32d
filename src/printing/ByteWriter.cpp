// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/ByteWriter.h"

#include <algorithm>
#include <array>
#include <charconv>

ByteWriter::ByteWriter(qsizetype expected)
    : m_out(std::max<qsizetype>(expected, 16), Qt::Uninitialized) {
    m_cur = m_out.data();
    m_end = m_cur + m_out.size();
}

void ByteWriter::putNumber(qint64 value) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    put(digits.data(), result.ptr - digits.data());
}

QByteArray ByteWriter::take() {
    m_out.resize(size());
    QByteArray out = std::move(m_out);
    m_out = QByteArray();
    m_cur = m_end = nullptr;
    return out;
}

void ByteWriter::grow(qsizetype n) {
    const qsizetype used = size();
    m_out.resize(std::max(used + n, m_out.size() + m_out.size() / 2 + 64));
    m_cur = m_out.data() + used;
    m_end = m_out.data() + m_out.size();
}
