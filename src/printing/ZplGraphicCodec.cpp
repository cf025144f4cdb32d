// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/ZplGraphicCodec.h"

#include "printing/ByteWriter.h"
#include "printing/ZplCharacters.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace ZplGraphicCodec {
namespace {

// What a byte of hex graphic data means: a digit's value (0-15), a repeat count, or one of the
// row marks; anything else carries nothing.
enum Mark : qint16 { Nothing = -1, Zeros = -2, Ones = -3, RowAbove = -4 };

struct HexTables {
    std::array<qint16, 256> meaning{}; // 0-15 a digit, else a Mark, or Repeat + count
    std::array<uchar, 256> value{};    // a digit's value, 0xFF for anything else
    std::array<quint16, 256> digits{}; // a byte's two digits as they lie in memory
};
constexpr qint16 Repeat = 16;

const HexTables& hexTables() {
    static const HexTables tables = [] {
        HexTables t;
        t.meaning.fill(Nothing);
        t.value.fill(0xFF);
        for (int c = 0; c < 256; ++c) {
            if (c >= '0' && c <= '9')
                t.meaning[size_t(c)] = qint16(c - '0');
            else if (c >= 'A' && c <= 'F')
                t.meaning[size_t(c)] = qint16(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f')
                t.meaning[size_t(c)] = qint16(c - 'a' + 10);
            else if (c >= 'G' && c <= 'Y') // G-Y repeat 1 to 19 times
                t.meaning[size_t(c)] = qint16(Repeat + c - 'G' + 1);
            else if (c >= 'g' && c <= 'z') // g-z 20 to 400; letters add up
                t.meaning[size_t(c)] = qint16(Repeat + (c - 'g' + 1) * 20);
        }
        for (int c = 0; c < 256; ++c) {
            if (t.meaning[size_t(c)] >= 0 && t.meaning[size_t(c)] < Repeat)
                t.value[size_t(c)] = uchar(t.meaning[size_t(c)]);
        }
        t.meaning[','] = Zeros;
        t.meaning['!'] = Ones;
        t.meaning[':'] = RowAbove;
        static const char hex[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            const char pair[2] = {hex[b >> 4], hex[b & 0xF]};
            std::memcpy(&t.digits[size_t(b)], pair, 2);
        }
        return t;
    }();
    return tables;
}

bool startsWith(const char* data, const char* end, const char* header) {
    const size_t n = std::strlen(header);
    return size_t(end - data) >= n && std::memcmp(data, header, n) == 0;
}

// Nibbles written into a zeroed buffer of fixed size, each once, in order; writes past its end
// are dropped.
class NibbleSink {
public:
    NibbleSink(uchar* out, qint64 bytes, qint64 rowNibbles)
        : m_out(out), m_total(bytes * 2), m_row(rowNibbles) {}

    bool full() const { return m_pos >= m_total; }
    qint64 position() const { return m_pos; }
    // On from where whole bytes were written directly.
    void skipTo(qint64 position) { m_pos = position; }
    void put(int value, qint64 count) {
        count = std::min(count, m_total - m_pos);
        if (count <= 0)
            return;
        if (m_pos & 1) {
            m_out[m_pos >> 1] |= uchar(value);
            ++m_pos;
            --count;
        }
        std::memset(m_out + (m_pos >> 1), value * 0x11, size_t(count >> 1));
        m_pos += count & ~qint64(1);
        if (count & 1) {
            m_out[m_pos >> 1] = uchar(value << 4);
            ++m_pos;
        }
    }
    // The rest of the row (a whole row at a row's start) set to `value`.
    void fillRow(int value) { put(value, m_row - m_pos % m_row); }
    // The row above, from the same place in the row to its end.
    void repeatRow() {
        if (m_pos < m_row) {
            fillRow(0);
            return;
        }
        qint64 count = std::min(m_row - m_pos % m_row, m_total - m_pos);
        if (m_pos & 1) {
            m_out[m_pos >> 1] |= uchar(m_out[(m_pos - m_row) >> 1] & 0x0F);
            ++m_pos;
            --count;
        }
        // Rows are a whole number of bytes, so the row above starts on a byte as well.
        std::memcpy(m_out + (m_pos >> 1), m_out + ((m_pos - m_row) >> 1), size_t(count >> 1));
        m_pos += count & ~qint64(1);
        if (count & 1) {
            m_out[m_pos >> 1] = uchar(m_out[(m_pos - m_row) >> 1] & 0xF0);
            ++m_pos;
        }
    }

private:
    uchar* m_out;
    qint64 m_total;
    qint64 m_row;
    qint64 m_pos = 0;
};

// Eight hex digits at `text` as four bytes (in memory order, little-endian); false when one of
// them is not a digit. Each byte is tested and converted in parallel in one 64-bit word.
bool eightDigits(const uchar* text, quint32& four) {
    constexpr quint64 Ones = 0x0101010101010101ull;
    constexpr quint64 Highs = 0x8080808080808080ull;
    quint64 x = 0;
    std::memcpy(&x, text, 8);
    if (x & Highs)
        return false;
    // With every byte below 0x80, adding 0x80 - k sets a byte's high bit when it is k or more.
    const auto atLeast = [](quint64 bytes, unsigned k) {
        return (bytes + (0x80 - k) * Ones) & Highs;
    };
    const quint64 digit = atLeast(x, '0') & ~atLeast(x, '9' + 1);
    const quint64 folded = x | 0x20 * Ones; // A-F as a-f
    const quint64 letter = atLeast(folded, 'a') & ~atLeast(folded, 'f' + 1);
    if ((digit | letter) != Highs)
        return false;
    const quint64 values = (x & 0x0F * Ones) + (letter >> 7) * 9;
    // Each pair's first digit is the high nibble; keep every other byte and close them up.
    quint64 pairs = ((values << 4) | (values >> 8)) & 0x00FF00FF00FF00FFull;
    pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFFull;
    pairs = (pairs | pairs >> 16) & 0xFFFFFFFFull;
    four = quint32(pairs);
    return true;
}

void decodeHex(const char* p, const char* end, qsizetype rowBytes, uchar* out, qsizetype total) {
    const auto& meaning = hexTables().meaning;
    const auto& value = hexTables().value;
    NibbleSink sink(out, total, qint64(rowBytes) * 2);
    qint64 count = 0;
    while (p < end && !sink.full()) {
        if (count == 0 && !(sink.position() & 1)) {
            // Plain pairs of digits, a byte each, as long as they last.
            qint64 byte = sink.position() >> 1;
            const qint64 pairs = std::min<qint64>((end - p) / 2, total - byte);
            const auto* in = reinterpret_cast<const uchar*>(p);
            const uchar* table = value.data();
            uchar* to = out + byte;
            qint64 i = 0;
            for (; std::endian::native == std::endian::little && i + 4 <= pairs; i += 4) {
                quint32 four = 0;
                if (!eightDigits(in + 2 * i, four))
                    break;
                std::memcpy(to + i, &four, 4);
            }
            for (; i < pairs; ++i) {
                const uchar high = table[in[2 * i]];
                const uchar low = table[in[2 * i + 1]];
                if ((high | low) & 0xF0)
                    break;
                to[i] = uchar(high << 4 | low);
            }
            p += 2 * i;
            byte += i;
            sink.skipTo(byte << 1);
            if (p >= end || sink.full())
                break;
        }
        const qint16 m = meaning[uchar(*p)];
        if (m >= 0 && m < Repeat) {
            sink.put(m, std::max<qint64>(count, 1));
        } else if (m >= Repeat) {
            count = std::min<qint64>(count + (m - Repeat), qint64(total) * 2);
            ++p;
            continue;
        } else if (m == Zeros) {
            sink.fillRow(0);
        } else if (m == Ones) {
            sink.fillRow(0xF);
        } else if (m == RowAbove) {
            sink.repeatRow();
        } else {
            ++p;
            continue; // line breaks and other bytes carry nothing
        }
        count = 0;
        ++p;
    }
}

// The CRC written after the data's closing colon: four hex digits, spaces around allowed.
std::optional<quint16> writtenCrc(const char* p, const char* end) {
    while (p < end && Zpl::isSpace(*p))
        ++p;
    while (end > p && Zpl::isSpace(end[-1]))
        --end;
    if (end - p != 4)
        return std::nullopt;
    quint16 crc = 0;
    for (; p < end; ++p) {
        const char c = *p;
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        crc = quint16(crc << 4 | digit);
    }
    return crc;
}

// A printer takes ZB64 data only whole: its CRC right and exactly the declared bytes in it. Data
// that is not so is refused (and then kept as it was), never mended into a valid graphic.
bool decodeZb64(const char* p, const char* end, bool compressed, uchar* out, qsizetype total) {
    p += 5;
    // The data runs to the colon before the CRC.
    const char* colon = static_cast<const char*>(std::memchr(p, ':', size_t(end - p)));
    if (!colon)
        return false;
    QByteArray text;
    text.reserve(colon - p);
    for (const char* c = p; c < colon; ++c) {
        if (*c != '\r' && *c != '\n' && *c != ' ' && *c != '\t')
            text.append(*c);
    }
    const std::optional<quint16> crc = writtenCrc(colon + 1, end);
    if (!crc || *crc != crc16(text.constData(), text.size()))
        return false;
    const auto base64 =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!base64)
        return false;
    const QByteArray& decoded = base64.decoded;
    if (!compressed) {
        if (decoded.size() != total)
            return false;
        std::memcpy(out, decoded.constData(), size_t(total));
        return true;
    }
    if (total > 0x7fffffff || decoded.size() > 0x7fffffff)
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(decoded.constData()));
    stream.avail_in = uInt(decoded.size());
    // Never more than the declared size, however far the stream would expand: a stream that
    // does not end there is not of that size.
    stream.next_out = out;
    stream.avail_out = uInt(total);
    int result = inflate(&stream, Z_FINISH);
    if (result == Z_BUF_ERROR && stream.avail_out == 0) {
        // Full: only the stream's end may follow.
        uchar probe = 0;
        stream.next_out = &probe;
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
        if (stream.avail_out == 0)
            result = Z_BUF_ERROR;
    }
    const bool whole = result == Z_STREAM_END && qsizetype(stream.total_out) == total;
    inflateEnd(&stream);
    return whole;
}

// A run of one digit: repeat letters (g-z for twenties, G-Y for the rest) before it from three
// on. Returns the new end.
char* putRun(char* w, char digit, qint64 count) {
    if (count <= 2) {
        *w++ = digit;
        if (count == 2)
            *w++ = digit;
        return w;
    }
    while (count > 0) {
        const qint64 chunk = std::min<qint64>(count, 419);
        if (chunk >= 20)
            *w++ = char('g' + chunk / 20 - 1);
        if (chunk % 20)
            *w++ = char('G' + chunk % 20 - 1);
        *w++ = digit;
        count -= chunk;
    }
    return w;
}

// Where the next run of two or more equal digits starts in hex[from, used) (`used` when there is
// none); hex[used] differs from every digit, and eight bytes past it can be read. Eight pairs
// are compared at a time.
qsizetype runStart(const char* hex, qsizetype from, qsizetype used) {
    constexpr quint64 Ones = 0x0101010101010101ull;
    constexpr quint64 Highs = 0x8080808080808080ull;
    qsizetype i = from;
    for (; std::endian::native == std::endian::little && i + 8 <= used; i += 8) {
        quint64 here = 0;
        quint64 next = 0;
        std::memcpy(&here, hex + i, 8);
        std::memcpy(&next, hex + i + 1, 8);
        const quint64 same = here ^ next;
        // The lowest zero byte is found exactly (little-endian: the first in the text).
        const quint64 zero = (same - Ones) & ~same & Highs;
        if (zero)
            return i + std::countr_zero(zero) / 8;
    }
    for (; i < used; ++i) {
        if (hex[i] == hex[i + 1])
            return i;
    }
    return used;
}

// Copies `n` bytes sixteen at a time: up to fifteen more are read and written, which both
// buffers have room for.
void copyOver(char* to, const char* from, qsizetype n) {
    for (qsizetype i = 0; i < n; i += 16)
        std::memcpy(to + i, from + i, 16);
}

// Each row in hex, trailing zeros as ",", runs compressed, a row like the one above as ":".
void encodeHex(ByteWriter& out, const uchar* bytes, qsizetype size, qsizetype rowBytes) {
    const auto& digits = hexTables().digits;
    const qsizetype rows = rowBytes > 0 ? size / rowBytes : 0;
    // A row's digits, a mark after them that ends the last run, and room to read past it.
    std::vector<char> row(size_t(rowBytes) * 2 + 32);
    char* hex = row.data();
    for (qsizetype r = 0; r < rows; ++r) {
        const uchar* line = bytes + r * rowBytes;
        if (r > 0 && std::memcmp(line, line - rowBytes, size_t(rowBytes)) == 0) {
            out.put(':');
            continue;
        }
        qsizetype last = rowBytes;
        while (last > 0 && line[last - 1] == 0)
            --last;
        qsizetype i = 0;
        for (; std::endian::native == std::endian::little && i + 4 <= last; i += 4) {
            // Four bytes' digits in one store.
            const quint64 eight = quint64(digits[line[i]]) | quint64(digits[line[i + 1]]) << 16 |
                                  quint64(digits[line[i + 2]]) << 32 |
                                  quint64(digits[line[i + 3]]) << 48;
            std::memcpy(hex + 2 * i, &eight, 8);
        }
        for (; i < last; ++i)
            std::memcpy(hex + 2 * i, &digits[line[i]], 2);
        qsizetype used = last * 2;
        if (used > 0 && hex[used - 1] == '0')
            --used;
        std::memset(hex + used, 0, 16);
        // Runs never write more than their digits, and the row one comma more.
        char* w = out.claim(used + 32);
        for (qsizetype from = 0; from < used;) {
            const qsizetype run = runStart(hex, from, used);
            copyOver(w, hex + from, run - from);
            w += run - from;
            if (run >= used)
                break;
            qsizetype k = run + 2;
            while (hex[k] == hex[run])
                ++k;
            w = putRun(w, hex[run], k - run);
            from = k;
        }
        if (used < rowBytes * 2)
            *w++ = ',';
        out.release(w);
    }
}

void encodeZb64(ByteWriter& out, const uchar* bytes, qsizetype size, qsizetype rowBytes,
                Form form) {
    QByteArray payload(reinterpret_cast<const char*>(bytes), size);
    if (form == Form::Z64) {
        uLongf compressedSize = compressBound(uLong(size));
        payload.resize(qsizetype(compressedSize));
        if (compress2(reinterpret_cast<Bytef*>(payload.data()), &compressedSize, bytes, uLong(size),
                      Z_BEST_COMPRESSION) != Z_OK) {
            encodeHex(out, bytes, size, rowBytes);
            return;
        }
        payload.resize(qsizetype(compressedSize));
    }
    const QByteArray text = payload.toBase64();
    out.put(form == Form::Z64 ? ":Z64:" : ":B64:", 5);
    out.put(text);
    out.put(':');
    static const char hex[] = "0123456789ABCDEF";
    const quint16 crc = crc16(text.constData(), text.size());
    for (int shift = 12; shift >= 0; shift -= 4)
        out.put(hex[(crc >> shift) & 0xF]);
}

} // namespace

Form formOf(const char* data, const char* end) {
    while (data < end && (*data == ' ' || *data == '\r' || *data == '\n' || *data == '\t'))
        ++data;
    if (startsWith(data, end, ":Z64:") || startsWith(data, end, ":z64:"))
        return Form::Z64;
    if (startsWith(data, end, ":B64:") || startsWith(data, end, ":b64:"))
        return Form::B64;
    return Form::Hex;
}

bool decodeInto(const char* data, const char* end, qsizetype rowBytes, uchar* out,
                qsizetype totalBytes) {
    const Form form = formOf(data, end);
    if (form == Form::Hex) {
        decodeHex(data, end, rowBytes, out, totalBytes);
        return true;
    }
    while (*data != ':')
        ++data;
    return decodeZb64(data, end, form == Form::Z64, out, totalBytes);
}

std::optional<QByteArray> decode(const char* data, const char* end, qsizetype rowBytes,
                                 qsizetype totalBytes) {
    QByteArray out(totalBytes, '\0');
    if (!decodeInto(data, end, rowBytes, reinterpret_cast<uchar*>(out.data()), totalBytes))
        return std::nullopt;
    return out;
}

void encodeTo(ByteWriter& out, const uchar* bytes, qsizetype size, qsizetype rowBytes, Form form) {
    if (form == Form::Hex)
        encodeHex(out, bytes, size, rowBytes);
    else
        encodeZb64(out, bytes, size, rowBytes, form);
}

QByteArray encode(const QByteArray& bytes, qsizetype rowBytes, Form form) {
    ByteWriter out(bytes.size() * 2 + bytes.size() / std::max<qsizetype>(rowBytes, 1) + 16);
    encodeTo(out, reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), rowBytes, form);
    return out.take();
}

quint16 crc16(const char* data, qsizetype size) {
    static const std::array<quint16, 256> table = [] {
        std::array<quint16, 256> t{};
        for (int byte = 0; byte < 256; ++byte) {
            auto crc = quint16(byte << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
            t[size_t(byte)] = crc;
        }
        return t;
    }();
    quint16 crc = 0;
    for (qsizetype i = 0; i < size; ++i)
        crc = quint16((crc << 8) ^ table[(crc >> 8) ^ uchar(data[i])]);
    return crc;
}

} // namespace ZplGraphicCodec
