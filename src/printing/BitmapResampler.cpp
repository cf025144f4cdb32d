// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/BitmapResampler.h"

#include "printing/ByteWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Target bytes planned at a time, so that the plan stays small however wide the image.
constexpr qint64 ChunkBytes = 4096;
// Tables kept at most (256 bytes each); factors that need more use the masks for the rest.
constexpr qint32 MaxTables = 2048;
// Source bytes a row may have for the span plan, and its tables at most.
constexpr qint64 MaxSpanRowBytes = 1 << 16;
constexpr size_t MaxSpanTables = 512;
// Rows whose source row is kept for the next image of the same height.
constexpr qint64 MaxMappedRows = 1 << 16;

} // namespace

BitmapResampler::BitmapResampler(double factor) : m_factor(factor) {
    // Table 0 sets nothing: the padding of target bytes with fewer parts.
    m_tables.assign(256, 0);
    m_tableOf.emplace(0, 0);
}

qint64 BitmapResampler::scaledCount(qint64 count) const {
    return std::max<qint64>(1, qint64(std::llround(double(count) * m_factor)));
}

qint64 BitmapResampler::sourceIndex(qint64 index, qint64 sourceCount) const {
    const auto source = qint64(std::floor((double(index) + 0.5) / m_factor));
    return std::clamp<qint64>(source, 0, sourceCount - 1);
}

const qint64* BitmapResampler::rowMap(qint64 rows, qint64 newRows) {
    if (newRows > MaxMappedRows)
        return nullptr;
    if (rows != m_rowsMapped || qint64(m_rowMap.size()) < newRows) {
        // Images of a batch are mostly the same size: the map is kept for the next one.
        m_rowMap.resize(size_t(newRows));
        for (qint64 y = 0; y < newRows; ++y)
            m_rowMap[size_t(y)] = sourceIndex(y, rows);
        m_rowsMapped = rows;
    }
    return m_rowMap.data();
}

qint32 BitmapResampler::tableFor(quint64 masks) {
    const auto found = m_tableOf.find(masks);
    if (found != m_tableOf.end())
        return found->second;
    if (qint32(m_tableOf.size()) >= MaxTables)
        return -1;
    const auto index = qint32(m_tableOf.size());
    m_tables.resize(size_t(index + 1) * 256);
    uchar* table = m_tables.data() + size_t(index) * 256;
    table[0] = 0;
    for (int value = 1; value < 256; ++value) {
        // The value without its lowest set bit, plus what that bit sets.
        const int bit = 7 - __builtin_ctz(unsigned(value)); // 0 is the high bit
        table[value] = uchar(table[value & (value - 1)] | uchar(masks >> (8 * bit)));
    }
    m_tableOf.emplace(masks, index);
    return index;
}

void BitmapResampler::plan(qint64 firstByte, qint64 endByte, qint64 width, qint64 newWidth) {
    const std::array<qint64, 4> key{firstByte, endByte, width, newWidth};
    if (key == m_planned)
        return;
    // Each target byte's dots, grouped by the source byte they come from (in order, as the
    // source dots never go back).
    struct Part {
        qint64 sourceByte;
        quint64 masks;
    };
    std::vector<Part> parts;
    std::vector<qint64> begins;
    parts.reserve(size_t(endByte - firstByte) * 2);
    begins.reserve(size_t(endByte - firstByte) + 1);
    qint64 most = 1;
    for (qint64 byte = firstByte; byte < endByte; ++byte) {
        begins.push_back(qint64(parts.size()));
        const qint64 dots = std::min<qint64>(8, newWidth - byte * 8);
        for (qint64 k = 0; k < dots; ++k) {
            const qint64 column = sourceIndex(byte * 8 + k, width);
            if (parts.size() == size_t(begins.back()) || parts.back().sourceByte != column >> 3)
                parts.push_back(Part{column >> 3, 0});
            parts.back().masks |= quint64(0x80 >> k) << (8 * (column & 7));
        }
        most = std::max(most, qint64(parts.size()) - begins.back());
    }
    begins.push_back(qint64(parts.size()));
    const size_t slots = size_t((endByte - firstByte) * most);
    m_partsPerByte = most;
    m_sourceBytes.assign(slots, parts.front().sourceByte);
    m_tableOffsets.assign(slots, 0);
    m_masks.assign(slots, 0);
    m_withoutTables = false;
    for (qint64 i = 0; i + 1 < qint64(begins.size()); ++i) {
        for (qint64 p = begins[size_t(i)]; p < begins[size_t(i) + 1]; ++p) {
            const size_t slot = size_t(i * most + p - begins[size_t(i)]);
            const qint32 table = tableFor(parts[size_t(p)].masks);
            m_sourceBytes[slot] = parts[size_t(p)].sourceByte;
            m_masks[slot] = parts[size_t(p)].masks;
            m_tableOffsets[slot] = table < 0 ? 0 : quint32(table) * 256;
            m_withoutTables = m_withoutTables || table < 0;
        }
    }
    m_readFrom = parts.front().sourceByte;
    m_readTo = parts.back().sourceByte + 1;
    m_planned = key;
}

bool BitmapResampler::planSpans(qint64 width, qint64 newWidth) {
    const std::array<qint64, 2> key{width, newWidth};
    if (key == m_spansPlanned)
        return m_haveSpans;
    m_spansPlanned = key;
    m_haveSpans = false;
    m_spans.clear();
    if (width / 8 > MaxSpanRowBytes)
        return false;
    // The target dots each source dot covers, counted per source byte.
    std::array<quint32, 8> counts{};
    qint64 current = -1;
    const auto close = [this, &counts, &current]() {
        quint64 tableKey = 0;
        quint32 dots = 0;
        for (size_t bit = 0; bit < 8; ++bit) {
            tableKey |= quint64(counts[bit]) << (6 * bit);
            dots += counts[bit];
        }
        if (dots > 32)
            return false;
        auto found = m_spanTableOf.find(tableKey);
        if (found == m_spanTableOf.end()) {
            if (m_spanTableOf.size() >= MaxSpanTables)
                return false;
            const auto offset = quint32(m_spanTables.size());
            m_spanTables.resize(m_spanTables.size() + 256);
            quint32* table = m_spanTables.data() + offset;
            std::array<quint32, 8> bits{}; // what each source bit sets, from the high bit down
            quint32 at = 0;
            for (size_t bit = 0; bit < 8; ++bit) {
                for (quint32 k = 0; k < counts[bit]; ++k, ++at)
                    bits[bit] |= 0x80000000u >> at;
            }
            table[0] = 0;
            for (int value = 1; value < 256; ++value) {
                const int bit = 7 - std::countr_zero(unsigned(value));
                table[value] = table[value & (value - 1)] | bits[size_t(bit)];
            }
            found = m_spanTableOf.emplace(tableKey, offset).first;
        }
        m_spans.push_back(Span{current, found->second, dots});
        counts.fill(0);
        return true;
    };
    for (qint64 x = 0; x < newWidth; ++x) {
        const qint64 column = sourceIndex(x, width);
        if (column >> 3 != current) {
            if (current >= 0 && !close())
                return false;
            current = column >> 3;
        }
        ++counts[size_t(column & 7)];
    }
    if (current >= 0 && !close())
        return false;
    m_haveSpans = !m_spans.empty();
    return m_haveSpans;
}

void BitmapResampler::resampleSpans(const uchar* source, uchar* target) const {
    // Target dots gather in the high end of `pending`, and go out four bytes at a time.
    quint64 pending = 0;
    quint32 filled = 0;
    for (const Span& span : m_spans) {
        pending |= (quint64(m_spanTables[span.table + source[span.sourceByte]]) << 32) >> filled;
        filled += span.dots;
        if (filled >= 32) {
            const auto four = quint32(pending >> 32);
            const uchar bytes[4] = {uchar(four >> 24), uchar(four >> 16), uchar(four >> 8),
                                    uchar(four)};
            std::memcpy(target, bytes, 4);
            target += 4;
            pending <<= 32;
            filled -= 32;
        }
    }
    for (int shift = 56; filled > 0; shift -= 8, filled = filled > 8 ? filled - 8 : 0)
        *target++ = uchar(pending >> shift);
}

void BitmapResampler::resampleRow(const uchar* source, uchar* target) const {
    const qint64* from = m_sourceBytes.data();
    const quint32* table = m_tableOffsets.data();
    const uchar* tables = m_tables.data();
    const auto bytes = qint64(m_sourceBytes.size()) / m_partsPerByte;
    if (m_withoutTables) {
        for (qint64 i = 0; i < bytes; ++i) {
            uchar value = 0;
            for (qint64 p = i * m_partsPerByte; p < (i + 1) * m_partsPerByte; ++p) {
                const uchar in = source[from[p]];
                for (int bit = 0; bit < 8; ++bit) {
                    if (in & (0x80 >> bit))
                        value |= uchar(m_masks[size_t(p)] >> (8 * bit));
                }
            }
            target[i] = value;
        }
        return;
    }
    switch (m_partsPerByte) {
    case 1:
        for (qint64 i = 0; i < bytes; ++i)
            target[i] = tables[table[i] + source[from[i]]];
        return;
    case 2:
        for (qint64 i = 0; i < bytes; ++i)
            target[i] = tables[table[2 * i] + source[from[2 * i]]] |
                        tables[table[2 * i + 1] + source[from[2 * i + 1]]];
        return;
    default:
        for (qint64 i = 0; i < bytes; ++i) {
            uchar value = 0;
            for (qint64 p = i * m_partsPerByte; p < (i + 1) * m_partsPerByte; ++p)
                value |= tables[table[p] + source[from[p]]];
            target[i] = value;
        }
        return;
    }
}

void BitmapResampler::resample(const uchar* source, qint64 rowBytes, qint64 rows, uchar* target) {
    const qint64 width = rowBytes * 8;
    const qint64 newWidth = scaledCount(width);
    const qint64 newRowBytes = (newWidth + 7) / 8;
    const qint64 newRows = scaledCount(rows);
    if (planSpans(width, newWidth)) {
        const qint64* map = rowMap(rows, newRows);
        const uchar* previous = nullptr;
        for (qint64 y = 0; y < newRows; ++y) {
            const uchar* in = source + (map ? map[y] : sourceIndex(y, rows)) * rowBytes;
            uchar* out = target + y * newRowBytes;
            if (previous && (in == previous || std::memcmp(in, previous, size_t(rowBytes)) == 0))
                ByteWriter::copy(reinterpret_cast<char*>(out),
                                 reinterpret_cast<const char*>(out - newRowBytes), newRowBytes);
            else
                resampleSpans(in, out);
            previous = in;
        }
        return;
    }
    for (qint64 first = 0; first < newRowBytes; first += ChunkBytes) {
        const qint64 end = std::min(newRowBytes, first + ChunkBytes);
        plan(first, end, width, newWidth);
        // The source bytes this chunk reads, to tell a repeated row.
        const qint64 readFrom = m_readFrom;
        const qint64 readTo = m_readTo;
        const uchar* previous = nullptr;
        const qint64* map = rowMap(rows, newRows);
        for (qint64 y = 0; y < newRows; ++y) {
            const uchar* in = source + (map ? map[y] : sourceIndex(y, rows)) * rowBytes;
            uchar* out = target + y * newRowBytes + first;
            if (previous && (in == previous || std::memcmp(in + readFrom, previous + readFrom,
                                                           size_t(readTo - readFrom)) == 0)) {
                std::memcpy(out, out - newRowBytes, size_t(end - first));
            } else {
                resampleRow(in, out);
            }
            previous = in;
        }
    }
}
