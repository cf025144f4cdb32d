// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/ZplGraphicCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace ZplGraphicCodec {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// G-Y repeat 1 to 19 times, g-z 20 to 400; letters add up.
int repeatCount(char c) {
    if (c >= 'G' && c <= 'Y')
        return c - 'G' + 1;
    if (c >= 'g' && c <= 'z')
        return (c - 'g' + 1) * 20;
    return 0;
}

bool startsWith(const char* data, const char* end, const char* header) {
    const size_t n = std::strlen(header);
    return size_t(end - data) >= n && std::memcmp(data, header, n) == 0;
}

// Nibbles written into a buffer of fixed size; writes past its end are dropped.
class NibbleSink {
public:
    NibbleSink(QByteArray& out, qsizetype rowNibbles)
        : m_out(out), m_total(qint64(out.size()) * 2), m_row(rowNibbles) {}

    bool full() const { return m_pos >= m_total; }
    void put(int value, qint64 count) {
        count = std::min(count, m_total - m_pos);
        for (qint64 i = 0; i < count; ++i, ++m_pos) {
            char& byte = m_out[qsizetype(m_pos >> 1)];
            byte = char((m_pos & 1) ? ((byte & 0xF0) | value) : ((byte & 0x0F) | (value << 4)));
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
        const qint64 count = std::min(m_row - m_pos % m_row, m_total - m_pos);
        for (qint64 i = 0; i < count; ++i) {
            const qint64 from = m_pos - m_row;
            const char byte = m_out[qsizetype(from >> 1)];
            put((from & 1) ? (byte & 0x0F) : ((byte >> 4) & 0x0F), 1);
        }
    }

private:
    QByteArray& m_out;
    qint64 m_total;
    qint64 m_row;
    qint64 m_pos = 0;
};

void decodeHex(const char* p, const char* end, qsizetype rowBytes, QByteArray& out) {
    NibbleSink sink(out, rowBytes * 2);
    qint64 count = 0;
    for (; p < end && !sink.full(); ++p) {
        const char c = *p;
        if (const int repeat = repeatCount(c)) {
            count = std::min<qint64>(count + repeat, qint64(out.size()) * 2);
            continue;
        }
        const int value = hexValue(c);
        if (value >= 0)
            sink.put(value, std::max<qint64>(count, 1));
        else if (c == ',')
            sink.fillRow(0);
        else if (c == '!')
            sink.fillRow(0xF);
        else if (c == ':')
            sink.repeatRow();
        else
            continue; // line breaks and other bytes carry nothing
        count = 0;
    }
}

std::optional<QByteArray> decodeZb64(const char* p, const char* end, bool compressed,
                                     QByteArray& out) {
    p += 5;
    // The data runs to the colon before the CRC.
    const char* colon = static_cast<const char*>(std::memchr(p, ':', size_t(end - p)));
    const char* dataEnd = colon ? colon : end;
    QByteArray text;
    text.reserve(dataEnd - p);
    for (const char* c = p; c < dataEnd; ++c) {
        if (*c != '\r' && *c != '\n' && *c != ' ' && *c != '\t')
            text.append(*c);
    }
    const auto base64 =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!base64)
        return std::nullopt;
    const QByteArray* decoded = &base64.decoded;
    if (!compressed) {
        std::memcpy(out.data(), decoded->constData(),
                    size_t(std::min(out.size(), decoded->size())));
        return out;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(decoded->constData()));
    stream.avail_in = uInt(std::min<qsizetype>(decoded->size(), 0x7fffffff));
    // Never more than the declared size, however far the stream would expand.
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(std::min<qsizetype>(out.size(), 0x7fffffff));
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END && result != Z_BUF_ERROR && result != Z_OK)
        return std::nullopt;
    return out;
}

void appendRun(QByteArray& out, char digit, qint64 count) {
    if (count <= 1) {
        out.append(digit);
        return;
    }
    if (count == 2) {
        out.append(digit).append(digit);
        return;
    }
    while (count > 0) {
        qint64 chunk = std::min<qint64>(count, 419);
        if (chunk >= 20)
            out.append(char('g' + chunk / 20 - 1));
        if (chunk % 20)
            out.append(char('G' + chunk % 20 - 1));
        out.append(digit);
        count -= chunk;
    }
}

QByteArray encodeHex(const QByteArray& bytes, qsizetype rowBytes) {
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out;
    const qsizetype rows = rowBytes > 0 ? bytes.size() / rowBytes : 0;
    QByteArray row;
    for (qsizetype r = 0; r < rows; ++r) {
        const char* line = bytes.constData() + r * rowBytes;
        if (r > 0 && std::memcmp(line, line - rowBytes, size_t(rowBytes)) == 0) {
            out.append(':');
            continue;
        }
        row.resize(rowBytes * 2);
        for (qsizetype i = 0; i < rowBytes; ++i) {
            row[2 * i] = digits[(uchar(line[i]) >> 4) & 0xF];
            row[2 * i + 1] = digits[uchar(line[i]) & 0xF];
        }
        qsizetype used = row.size();
        while (used > 0 && row[used - 1] == '0')
            --used;
        for (qsizetype i = 0; i < used;) {
            qsizetype j = i;
            while (j < used && row[j] == row[i])
                ++j;
            appendRun(out, row[i], j - i);
            i = j;
        }
        if (used < row.size())
            out.append(',');
    }
    return out;
}

QByteArray encodeZb64(const QByteArray& bytes, Form form) {
    QByteArray payload = bytes;
    if (form == Form::Z64) {
        uLongf size = compressBound(uLong(bytes.size()));
        payload.resize(qsizetype(size));
        if (compress2(reinterpret_cast<Bytef*>(payload.data()), &size,
                      reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()),
                      Z_BEST_COMPRESSION) != Z_OK)
            return encodeHex(bytes, bytes.size());
        payload.resize(qsizetype(size));
    }
    const QByteArray text = payload.toBase64();
    QByteArray out = form == Form::Z64 ? QByteArray(":Z64:") : QByteArray(":B64:");
    out += text;
    out += ':';
    out += QByteArray::number(crc16(text.constData(), text.size()), 16)
               .toUpper()
               .rightJustified(4, '0');
    return out;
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

std::optional<QByteArray> decode(const char* data, const char* end, qsizetype rowBytes,
                                 qsizetype totalBytes) {
    QByteArray out(totalBytes, '\0');
    const Form form = formOf(data, end);
    if (form == Form::Hex) {
        decodeHex(data, end, rowBytes, out);
        return out;
    }
    while (*data != ':')
        ++data;
    return decodeZb64(data, end, form == Form::Z64, out);
}

QByteArray encode(const QByteArray& bytes, qsizetype rowBytes, Form form) {
    return form == Form::Hex ? encodeHex(bytes, rowBytes) : encodeZb64(bytes, form);
}

quint16 crc16(const char* data, qsizetype size) {
    quint16 crc = 0;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint16(uchar(data[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

} // namespace ZplGraphicCodec
