// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusReplies.h"

#include <algorithm>

namespace VirtualPrinter {

namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';

QByteArray flag(bool set) {
    return set ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}

QByteArray digits(qint64 value, int width) {
    const qint64 largest = QByteArray(width, '9').toLongLong();
    return QByteArray::number(std::clamp<qint64>(value, 0, largest)).rightJustified(width, '0');
}

QByteArray framed(const QByteArray& text) {
    return kStx + text + kEtx + QByteArrayLiteral("\r\n");
}

// The ~HQES error bits of group 1, as the guide numbers them.
int errorBits(State state) {
    switch (state) {
    case State::PaperOut:
        return 0x1; // media out
    case State::RibbonOut:
        return 0x2;
    case State::HeadOpen:
        return 0x4;
    case State::Ready:
    case State::Paused: // pausing is no error: ~HS carries it
        break;
    }
    return 0;
}

// "1 00000000 00000005": whether any flag is set, then group 2 and group 1 as 8 hex digits each.
QByteArray flagsField(int group1) {
    return flag(group1 != 0) + QByteArrayLiteral(" 00000000 ") +
           QByteArray::number(group1, 16).toUpper().rightJustified(8, '0');
}

} // namespace

Buffer countBuffer(const QByteArray& job) {
    Buffer buffer;
    qsizetype start = 0;
    for (qsizetype end = job.indexOf("^XZ"); end >= 0; end = job.indexOf("^XZ", start)) {
        const QByteArrayView format = QByteArrayView(job).sliced(start, end - start);
        int quantity = 1;
        if (const qsizetype pq = format.indexOf("^PQ"); pq >= 0) {
            qsizetype digitsEnd = pq + 3;
            while (digitsEnd < format.size() && digitsEnd - pq < 11 &&
                   format.at(digitsEnd) >= '0' && format.at(digitsEnd) <= '9')
                ++digitsEnd;
            quantity = std::max(1, format.sliced(pq + 3, digitsEnd - pq - 3).toInt());
        }
        ++buffer.formats;
        buffer.labels += quantity;
        start = end + 3;
    }
    return buffer;
}

// Filled from the state: the paper-out and pause flags and the formats in the buffer (string 1);
// the head-up and ribbon-out flags and the labels remaining in the batch (string 2). The rest is
// a fixed, plausible printer: 9600 baud 8N1 with Xon/Xoff ("030"), labels 1218 dots long (6 in
// at 203 dpi), thermal transfer, tear-off, no buffer-full, diagnostic, partial-format, corrupt-RAM
// or temperature flags, password 1234 and no static RAM (string 3). Some printers stay silent to
// ~HS while out of paper or ribbon or with the head open; this one answers, as most do on their
// network port, so the condition can be read from the flags.
QByteArray hostStatusReply(State state, const Buffer& waiting) {
    const QByteArray first = QByteArrayLiteral("030,") + flag(state == State::PaperOut) + ',' +
                             flag(state == State::Paused) + QByteArrayLiteral(",1218,") +
                             digits(waiting.formats, 3) + QByteArrayLiteral(",0,0,0,000,0,0,0");
    const QByteArray second = QByteArrayLiteral("000,0,") + flag(state == State::HeadOpen) + ',' +
                              flag(state == State::RibbonOut) + QByteArrayLiteral(",1,2,0,0,") +
                              digits(waiting.labels, 8) + QByteArrayLiteral(",1,000");
    return framed(first) + framed(second) + framed(QByteArrayLiteral("1234,0"));
}

// Filled from the state: the media-out, ribbon-out and head-open error bits. No warnings.
QByteArray errorStatusReply(State state) {
    return kStx + QByteArrayLiteral("\r\n  PRINTER STATUS\r\n   ERRORS:         ") +
           flagsField(errorBits(state)) + QByteArrayLiteral("\r\n   WARNINGS:       ") +
           flagsField(0) + QByteArrayLiteral("\r\n") + kEtx;
}

} // namespace VirtualPrinter
