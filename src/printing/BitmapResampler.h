// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <array>
#include <unordered_map>
#include <vector>

// Nearest-neighbour resampling of 1-bit images (rows of bytes, the leftmost dot in the high
// bit) by one factor: every dot of the result takes the source dot under its centre. Works a
// byte at a time: each target byte is the OR of 256-entry tables looked up by the source bytes
// its dots come from, and the tables are kept for the next image. Rows that repeat are copied.
class BitmapResampler {
public:
    explicit BitmapResampler(double factor);

    // `count` dots or rows at the factor, rounded, at least one.
    qint64 scaledCount(qint64 count) const;
    // The source dot or row under the centre of target dot or row `index`.
    qint64 sourceIndex(qint64 index, qint64 sourceCount) const;

    // Resamples `rows` rows of `rowBytes` bytes from `source` into `target`, which has room
    // for the result: scaledCount(rows) rows of (scaledCount(rowBytes * 8) + 7) / 8 bytes.
    void resample(const uchar* source, qint64 rowBytes, qint64 rows, uchar* target);

private:
    void plan(qint64 firstByte, qint64 endByte, qint64 width, qint64 newWidth);
    bool planSpans(qint64 width, qint64 newWidth);
    void resampleSpans(const uchar* source, uchar* target) const;
    qint32 tableFor(quint64 masks);
    // The source row of each of `newRows` rows from `rows`; null when there are too many to keep.
    const qint64* rowMap(qint64 rows, qint64 newRows);
    void resampleRow(const uchar* source, uchar* target) const;

    double m_factor;
    // The plan of the target bytes being resampled: each takes `m_partsPerByte` parts, a source
    // byte and the 256-entry table (by its offset in m_tables) that maps its value to the target
    // bits it sets; unused parts read the all-zero table. Where the tables ran out, `m_masks`
    // holds per part and source bit (high bit first) the target bits the bit sets.
    std::vector<qint64> m_sourceBytes;
    std::vector<quint32> m_tableOffsets;
    std::vector<quint64> m_masks;
    qint64 m_partsPerByte = 1;
    bool m_withoutTables = false;
    qint64 m_readFrom = 0; // the source bytes the plan reads
    qint64 m_readTo = 0;
    std::array<qint64, 4> m_planned{-1, -1, -1, -1}; // what the plan is for: bytes and widths
    // The other way, for rows that are not too wide and factors up to about 4: each source byte
    // in turn gives the run of target dots it covers (at most 32), from a table by its value.
    struct Span {
        qint64 sourceByte;
        quint32 table; // offset in m_spanTables
        quint32 dots;
    };
    std::vector<Span> m_spans;
    std::array<qint64, 2> m_spansPlanned{-1, -1}; // the widths; -1 -1 when there is no plan
    bool m_haveSpans = false;
    std::vector<quint32> m_spanTables; // 256 each, the first dot in the high bit
    std::unordered_map<quint64, quint32> m_spanTableOf;
    std::vector<qint64> m_rowMap; // the source row of each target row, for m_rowsMapped rows
    qint64 m_rowsMapped = -1;
    std::vector<uchar> m_tables;
    std::unordered_map<quint64, qint32> m_tableOf;
};
