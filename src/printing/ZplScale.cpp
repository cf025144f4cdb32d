// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/ZplScale.h"

#include "printing/ZplCharacters.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace Zpl {
namespace {

// commandTable() starts zeroed, so any command not added to it gets None, and its segment is
// written out byte for byte.
enum class Rule : quint8 {
    None,
    AllNumbers,    // every parameter that reads as a number, ceiling
    FirstTwo,      // parameters 1 and 2 when they read as numbers, ceiling
    Listed,        // the listed positions whatever their text, ceiling
    ListedNearest, // the same, nearest whole number
    Magnification, // the listed position becomes the target's standard magnification
    Untouched,     // rebuilt only
};

struct Row {
    Rule rule = Rule::None;
    // Positions count from 1, so bit 0 is left unused by the rows added below.
    quint8 positions = 0; // bit n: parameter n
};

// Zero means absent for b and c, so position 0 could only be passed as a. For example, at(1, 3, 5)
// is 2 + 8 + 32 = 42.
constexpr quint8 at(int a, int b = 0, int c = 0) {
    return quint8((1 << a) | (b ? 1 << b : 0) | (c ? 1 << c : 0));
}

// Rows by the two upper-cased characters of a command name.
using Table = std::array<std::array<Row, 128>, 128>;

// Built once, on first use. It is indexed by both name bytes upper-cased; segment() looks up only
// names whose two bytes are below 128, so the index stays in range.
const Table& commandTable() {
    static const Table table = [] {
        Table t{};
        auto add = [&t](const char* name, Rule rule, quint8 positions = 0) {
            t[uchar(name[0])][uchar(name[1])] = Row{rule, positions};
        };
        for (const char* name :
             {"PW", "LL", "LH", "LT", "LS", "GB", "GC", "GD", "GE", "GS", "B1", "B2", "B3", "B5",
              "B6", "B8", "B9", "BA", "BC", "BE", "BI", "BJ", "BL", "BM", "BP", "BS", "BU", "BZ"})
            add(name, Rule::AllNumbers);
        // Only parameters 1 and 2 (x and y for FO and FT) are scaled, and only when each reads as
        // a number in full.
        for (const char* name : {"FO", "FT", "B4", "B7", "BB", "BF", "BX"})
            add(name, Rule::FirstTwo, at(1, 2));
        add("FB", Rule::Listed, at(1, 3, 5));
        add("BK", Rule::Listed, at(3));
        add("BR", Rule::Listed, at(5));
        add("BT", Rule::Listed, at(2, 4));
        // BY is the only row rounded to the nearest value rather than up.
        add("BY", Rule::ListedNearest, at(1, 3));
        add("B0", Rule::Magnification, at(2));
        add("BO", Rule::Magnification, at(2));
        add("BQ", Rule::Magnification, at(3));
        // Only the name is upper-cased; graphicField() passes everything after it through.
        add("GF", Rule::Untouched);
        return t;
    }();
    return table;
}

struct View {
    const char* b;
    const char* e;
    qsizetype size() const { return e - b; }
    bool empty() const { return b == e; }
};

View trimmed(View v) {
    while (v.b < v.e && isSpace(*v.b))
        ++v.b;
    while (v.e > v.b && isSpace(v.e[-1]))
        --v.e;
    return v;
}

// Length of the number at the start of `v`: optional sign, digits, optional point and digits,
// at least one digit. 0 when there is none.
qsizetype numberPrefix(View v) {
    // For "-3.5x" this gives 4, for "5." it gives 2, and for "." or "-" it gives 0, since at least
    // one digit is required.
    const char* p = v.b;
    if (p < v.e && (*p == '+' || *p == '-'))
        ++p;
    const char* digits = p;
    while (p < v.e && isDigit(*p))
        ++p;
    qsizetype count = p - digits;
    if (p < v.e && *p == '.') {
        const char* fraction = ++p;
        while (p < v.e && isDigit(*p))
            ++p;
        count += p - fraction;
    }
    return count > 0 ? p - v.b : 0;
}

// The value of a text that numberPrefix() accepted in full; NaN when it is out of range.
double valueOf(View v) {
    // The sign is removed first because std::from_chars does not accept a leading '+'. The text
    // must not be empty, which numberPrefix() ensures.
    bool negative = false;
    if (*v.b == '+' || *v.b == '-') {
        negative = *v.b == '-';
        ++v.b;
    }
    double value = 0;
    // Up to 18 digits always fit in qint64 (below 10^18). Longer text and text with a point go to
    // from_chars, which reports out-of-range values as an error, giving NaN.
    if (v.size() <= 18 && std::memchr(v.b, '.', size_t(v.size())) == nullptr) {
        qint64 whole = 0;
        for (const char* p = v.b; p < v.e; ++p)
            whole = whole * 10 + (*p - '0');
        value = double(whole);
    } else if (std::from_chars(v.b, v.e, value).ec != std::errc()) {
        return std::nan("");
    }
    return negative ? -value : value;
}

// A trimmed text that is a number as a whole ("12", "-3.5", "+4", ".5"); nullopt otherwise.
std::optional<double> wholeNumber(View trimmedText) {
    // "12abc" and empty text are refused. An out-of-range number still comes back as NaN, which
    // scaled() then keeps as written.
    if (trimmedText.empty() || numberPrefix(trimmedText) != trimmedText.size())
        return std::nullopt;
    return valueOf(trimmedText);
}

// A text read the lenient way: its leading number, 0 when it has none.
double leadingNumber(View text) {
    // For example, "12abc" gives 12, "abc" gives 0, and a number too large for a double also gives
    // 0.
    text = trimmed(text);
    const qsizetype length = numberPrefix(text);
    if (length == 0)
        return 0;
    const double value = valueOf(View{text.b, text.b + length});
    return std::isnan(value) ? 0 : value;
}

// Appends through a raw pointer into a buffer sized ahead, so short pieces cost a bounds check
// and a copy.
class Writer {
public:
    // The buffer starts uninitialised; m_cur to m_end is the free space, and take() cuts off
    // whatever was not written.
    explicit Writer(qsizetype expected) : m_out(expected, Qt::Uninitialized) {
        m_cur = m_out.data();
        m_end = m_cur + m_out.size();
    }
    void put(const char* b, qsizetype n) {
        if (m_end - m_cur < n)
            grow(n);
        std::memcpy(m_cur, b, size_t(n));
        m_cur += n;
    }
    void put(View v) { put(v.b, v.size()); }
    void put(char c) {
        if (m_cur == m_end)
            grow(1);
        *m_cur++ = c;
    }
    // A whole number in plain decimal digits; false when it cannot be written (not finite).
    bool putWhole(double value) {
        if (!std::isfinite(value))
            return false;
        if (value == 0)
            value = 0; // no "-0"
        std::array<char, 32> small{};
        // Below 1e18 the cast to qint64 is exact for a whole value. Larger values go through
        // "%.0f", and 400 bytes hold any finite double's digits.
        if (std::fabs(value) < 1e18) {
            const auto result =
                std::to_chars(small.data(), small.data() + small.size(), qint64(value));
            put(small.data(), result.ptr - small.data());
            return true;
        }
        std::array<char, 400> large{};
        const int n = std::snprintf(large.data(), large.size(), "%.0f", value);
        if (n <= 0 || n >= int(large.size()))
            return false;
        put(large.data(), n);
        return true;
    }
    QByteArray take() {
        m_out.resize(m_cur - m_out.constData());
        return std::move(m_out);
    }

private:
    void grow(qsizetype n) {
        const qsizetype used = m_cur - m_out.constData();
        // Growth is at least half the current size plus 64, to keep appends amortised. For
        // example, size 100 with 95 used, asking for 10, grows to max(105, 214) = 214.
        m_out.resize(std::max(used + n, m_out.size() + m_out.size() / 2 + 64));
        m_cur = m_out.data() + used;
        m_end = m_out.data() + m_out.size();
    }

    QByteArray m_out;
    char* m_cur = nullptr;
    char* m_end = nullptr;
};

class Scaler {
public:
    // Only these four resolutions have a magnification digit. For any other resolution,
    // Magnification parameters are left as written.
    Scaler(double factor, qint64 toDpi) : m_factor(factor) {
        switch (toDpi) {
        case 150:
            m_magnification = '1';
            break;
        case 203:
            m_magnification = '2';
            break;
        case 300:
            m_magnification = '3';
            break;
        case 600:
            m_magnification = '6';
            break;
        default:
            break;
        }
    }

    // The text is split at every '^'; each caret is written again between segments. The text
    // before the first caret is a segment too. For example, "^FO10,20^FDx" with factor 1.5 becomes
    // "^FO15,30^FDx".
    QByteArray run(const QByteArray& zpl) {
        const char* p = zpl.constData();
        const char* end = p + zpl.size();
        Writer out(zpl.size() + zpl.size() / 8 + 16);
        for (;;) {
            const char* caret = static_cast<const char*>(std::memchr(p, '^', size_t(end - p)));
            const char* segmentEnd = caret ? caret : end;
            // segment() may return a point past the caret it was given, when ^GF binary data runs
            // over carets. The search then resumes from there.
            segmentEnd = segment(out, View{p, segmentEnd}, end);
            if (segmentEnd == end)
                break;
            out.put('^');
            p = segmentEnd + 1;
        }
        return out.take();
    }

private:
    static const char* findComma(const char* b, const char* e) {
        return static_cast<const char*>(std::memchr(b, ',', size_t(e - b)));
    }

    // Writes one segment; returns where it ended (normally s.e, later for binary graphic data,
    // which may hold carets of its own).
    const char* segment(Writer& out, View s, const char* textEnd) {
        // Font commands are checked before the table because their second character is the font,
        // not part of a two-letter name.
        if (s.size() >= 1 && upper(s.b[0]) == 'A') {
            font(out, s);
            return s.e;
        }
        // Segments that are too short, or whose first two bytes are not ASCII, are copied as they
        // are. This also keeps the table index below 128.
        if (s.size() < 2 || uchar(s.b[0]) >= 128 || uchar(s.b[1]) >= 128) {
            out.put(s);
            return s.e;
        }
        // Names match in either case and are written upper-cased, so "^fo10,20" comes out as "^FO"
        // followed by the scaled values.
        const char name[2] = {upper(s.b[0]), upper(s.b[1])};
        const Row row = commandTable()[uchar(name[0])][uchar(name[1])];
        if (row.rule == Rule::None) {
            out.put(s);
            return s.e;
        }
        out.put(name, 2);
        if (row.rule == Rule::Untouched)
            return graphicField(out, View{s.b + 2, s.e}, textEnd);
        parameters(out, row, View{s.b + 2, s.e});
        return s.e;
    }

    // Values that are NaN, larger than MaxDots, or give a product putWhole() cannot write keep
    // their original text. For example, with factor 203/300, 3 becomes 2.03, which is 3 rounded up
    // or 2 to the nearest.
    void scaled(Writer& out, View original, double value, bool nearest) {
        const double product = value * m_factor;
        if (std::isnan(value) || std::fabs(value) > MaxDots ||
            !out.putWhole(nearest ? std::round(product) : std::ceil(product)))
            out.put(original);
    }

    // Only the first parameter is written trimmed. Later parameters that are left unscaled keep
    // their surrounding spaces; scaled ones lose them.
    void parameters(Writer& out, Row row, View params) {
        const char* p = params.b;
        for (int position = 1;; ++position) {
            const char* comma = findComma(p, params.e);
            const View piece{p, comma ? comma : params.e};
            const View text = trimmed(piece);
            const View kept = position == 1 ? text : piece;
            // Positions 8 and above are never listed, since the mask has only eight bits.
            const bool listed = position < 8 && (row.positions & (1 << position));
            switch (row.rule) {
            case Rule::AllNumbers:
            case Rule::FirstTwo:
                if (row.rule == Rule::AllNumbers || listed) {
                    if (const auto number = wholeNumber(text)) {
                        scaled(out, kept, *number, false);
                        break;
                    }
                }
                out.put(kept);
                break;
            case Rule::Listed:
            case Rule::ListedNearest:
                // The text is read leniently: "12abc" is scaled as 12 and its trailing letters are
                // dropped, and an empty listed parameter becomes "0".
                if (listed)
                    scaled(out, kept, leadingNumber(text), row.rule == Rule::ListedNearest);
                else
                    out.put(kept);
                break;
            case Rule::Magnification:
                if (listed && m_magnification)
                    out.put(m_magnification);
                else
                    out.put(kept);
                break;
            case Rule::None:
            case Rule::Untouched:
                out.put(kept);
                break;
            }
            if (!comma)
                return;
            out.put(',');
            p = comma + 1;
            // Past the last position a rule can touch, the rest goes out as it is.
            if (row.rule != Rule::AllNumbers && (row.positions >> (position + 1)) == 0) {
                out.put(View{p, params.e});
                return;
            }
        }
    }

    // ^GF: only the first parameter is trimmed. Binary data (compression B or C) is `byte count`
    // raw bytes after the fourth comma and may contain carets; it is passed on whole.
    static const char* graphicField(Writer& out, View params, const char* textEnd) {
        // The byte count is parameter 2. It is trusted only when it is 1 to 15 digits and a fourth
        // comma follows, which keeps it far from overflowing qint64.
        const char* comma1 = findComma(params.b, params.e);
        const View kind = trimmed(View{params.b, comma1 ? comma1 : params.e});
        out.put(kind);
        if (!comma1)
            return params.e;
        const char* end = params.e;
        if (kind.size() == 1 && (upper(*kind.b) == 'B' || upper(*kind.b) == 'C')) {
            const char* comma2 = findComma(comma1 + 1, params.e);
            const char* comma3 = comma2 ? findComma(comma2 + 1, params.e) : nullptr;
            const char* comma4 = comma3 ? findComma(comma3 + 1, params.e) : nullptr;
            const View count = comma2 ? trimmed(View{comma1 + 1, comma2}) : View{};
            bool digits = comma4 && !count.empty() && count.size() <= 15;
            for (const char* d = count.b; digits && d < count.e; ++d)
                digits = isDigit(*d);
            if (digits) {
                qint64 bytes = 0;
                for (const char* d = count.b; d < count.e; ++d)
                    bytes = bytes * 10 + (*d - '0');
                // The comparison is done on distances, so no pointer past textEnd is ever formed;
                // an overlong count simply stops at the end of the text.
                const char* dataEnd =
                    (textEnd - (comma4 + 1) <= bytes) ? textEnd : comma4 + 1 + bytes;
                // For example, in "^GFB,3,3,1,a^b^FS", run() ends the segment at the caret inside
                // the data. The data ends after 'b', so the segment grows to the caret of "^FS".
                if (dataEnd > end) {
                    const char* caret = static_cast<const char*>(
                        std::memchr(dataEnd, '^', size_t(textEnd - dataEnd)));
                    end = caret ? caret : textEnd;
                }
            }
        }
        out.put(View{comma1, end});
        return end;
    }

    // For font 0, height and width (parameters 2 and 3) are read leniently and rounded up before
    // scaling. Fonts U, Q and T are rewritten as font 0 with fixed dot sizes.
    void font(Writer& out, View s) {
        const char f = s.size() >= 2 ? upper(s.b[1]) : '\0';
        const char* comma1 = findComma(s.b + 1, s.e);
        const View first{s.b + 1, comma1 ? comma1 : s.e};
        const char* comma2 = comma1 ? findComma(comma1 + 1, s.e) : nullptr;
        const char* comma3 = comma2 ? findComma(comma2 + 1, s.e) : nullptr;
        double height = 0;
        double width = 0;
        bool toFont0 = true;
        switch (f) {
        case '0':
            toFont0 = false;
            if (comma1)
                height = std::ceil(leadingNumber(View{comma1 + 1, comma2 ? comma2 : s.e}));
            if (comma2)
                width = std::ceil(leadingNumber(View{comma2 + 1, comma3 ? comma3 : s.e}));
            break;
        case 'U':
            height = width = 50;
            break;
        case 'Q':
            height = width = 23;
            break;
        case 'T':
            height = width = 39;
            break;
        default:
            toFont0 = false;
            break;
        }
        // Sizes larger than MaxDots leave the whole command exactly as written.
        if (std::fabs(height) > MaxDots || std::fabs(width) > MaxDots) {
            out.put(s);
            return;
        }
        out.put('A');
        if (toFont0)
            out.put('0');
        else
            out.put(trimmed(first));
        // Each size is rounded up after scaling; a product putWhole() cannot write becomes "0".
        for (const double size : {height, width}) {
            out.put(',');
            if (!out.putWhole(std::ceil(size * m_factor)))
                out.put('0');
        }
        // Parameters after the width are copied as written, comma included.
        if (comma3)
            out.put(View{comma3, s.e});
    }

    double m_factor;
    char m_magnification = '\0';
};

} // namespace

// Resolutions from 1 to 100000 are accepted; 0, negative values and anything larger are refused.
bool isUsableResolution(qint64 dpi) {
    return dpi > 0 && dpi <= 100000;
}

QByteArray scale(const QByteArray& zpl, qint64 fromDpi, qint64 toDpi) {
    // Unusable resolutions or empty text return the input unchanged. Otherwise the factor is toDpi
    // / fromDpi, for example 300 / 203, about 1.478.
    if (!isUsableResolution(fromDpi) || !isUsableResolution(toDpi) || zpl.isEmpty())
        return zpl;
    return Scaler(double(toDpi) / double(fromDpi), toDpi).run(zpl);
}

} // namespace Zpl
