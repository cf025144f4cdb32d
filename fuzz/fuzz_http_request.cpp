// SPDX-License-Identifier: GPL-3.0-or-later
// Request framing and head reading as an HttpConnection does them: the bytes arrive in pieces,
// each piece is framed with the search position of the one before, and a complete request's head
// is read. Framing in pieces must find what framing everything at once finds. Input: one byte
// choosing the limits, one choosing the piece sizes, then what the client sends.
#include "FuzzSupport.h"

#include "web/HttpMessage.h"

namespace {

bool operator==(const HttpFrame& a, const HttpFrame& b) {
    return a.state == b.state && a.headerLength == b.headerLength && a.bodyLength == b.bodyLength;
}

// Small limits let inputs of a few hundred bytes reach both refusals.
HttpFrameLimits limits(FuzzInput& input) {
    const quint8 pick = input.byte();
    HttpFrameLimits chosen;
    if (pick % 2 == 1) {
        chosen.headerBytes = 16 + pick / 2;
        chosen.bodyBytes = input.byte();
    }
    return chosen;
}

// Piece sizes of 1 to 32 bytes from a little generator, or everything at once for seed 0.
class Pieces {
public:
    explicit Pieces(quint8 seed) : m_state(seed), m_whole(seed == 0) {}
    qsizetype next(qsizetype left) {
        if (m_whole)
            return left;
        m_state = m_state * 1103515245u + 12345u;
        return std::min<qsizetype>(left, 1 + (m_state >> 16) % 32);
    }

private:
    quint32 m_state;
    bool m_whole;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const HttpFrameLimits frameLimits = limits(input);
    Pieces pieces(input.byte());
    const QByteArray sent = input.rest();

    QByteArray received;
    qsizetype searched = 0;
    while (received.size() < sent.size()) {
        received.append(sent.mid(received.size(), pieces.next(sent.size() - received.size())));
        const HttpFrame frame = Http::frameRequest(received, frameLimits, searched);
        searched = frame.headerLength >= 0 ? frame.headerLength : received.size();
        FUZZ_CHECK(frame == Http::frameRequest(received, frameLimits));
        if (frame.state == HttpFrameState::Incomplete)
            continue;
        if (frame.state == HttpFrameState::Complete) {
            FUZZ_CHECK(frame.headerLength >= 0 && frame.bodyLength >= 0);
            FUZZ_CHECK(frame.headerLength + 4 + frame.bodyLength <= received.size());
            const QString headerBlock =
                QString::fromUtf8(QByteArrayView(received).first(frame.headerLength));
            const HttpRequestHead head = Http::processHeaders(headerBlock);
            FUZZ_CHECK(!head.type.contains(QLatin1Char(' ')));
            FUZZ_CHECK(!head.path.contains(QLatin1Char(' ')) &&
                       !head.path.contains(QLatin1Char('?')));
            Http::contentLengthField(headerBlock);
            const QByteArrayView body =
                QByteArrayView(received).sliced(frame.headerLength + 4, frame.bodyLength);
            // Whatever the head says, it adds whole header lines or none.
            const QByteArray fields = Http::preflightFields(head);
            FUZZ_CHECK(fields.isEmpty() ||
                       (fields.endsWith("\r\n") && !fields.contains("\r\n\r\n")));
            FUZZ_CHECK(Http::replyFrame(body, fields).endsWith(body));
        }
        break;
    }
    return 0;
}
