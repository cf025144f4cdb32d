// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

// Appends bytes through a raw pointer into a buffer sized ahead, so that the many short pieces
// of a rewritten label cost a bounds check and a copy each.
class ByteWriter {
public:
    explicit ByteWriter(qsizetype expected = 0);

    void put(const char* b, qsizetype n) {
        if (m_end - m_cur < n)
            grow(n);
        copy(m_cur, b, n);
        m_cur += n;
    }
    // memcpy, with the short pieces a label is made of copied inline as two overlapping words
    // rather than through a call.
    static void copy(char* to, const char* from, qsizetype n) {
        if (n >= 8 && n <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else if (n > 16 && n <= 32) {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        } else if (n < 4) {
            for (qsizetype i = 0; i < n; ++i)
                to[i] = from[i];
        } else {
            std::memcpy(to, from, size_t(n));
        }
    }
    void put(char c) {
        if (m_cur == m_end)
            grow(1);
        *m_cur++ = c;
    }
    void put(const QByteArray& bytes) { put(bytes.constData(), bytes.size()); }
    // A whole number in plain decimal digits.
    void putNumber(qint64 value);

    // Room for `n` more bytes at the returned place; release() says how many were used.
    char* claim(qsizetype n) {
        if (m_end - m_cur < n)
            grow(n);
        return m_cur;
    }
    void release(char* usedEnd) { m_cur = usedEnd; }

    qsizetype size() const { return m_cur - m_out.constData(); }
    // What was written so far (valid until the next write).
    const char* data() const { return m_out.constData(); }
    QByteArray take();

private:
    void grow(qsizetype n);

    QByteArray m_out;
    char* m_cur = nullptr;
    char* m_end = nullptr;
};
