// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/ZplExactScaler.h"

#include "printing/MonoBitmap.h"
#include "printing/ZplCharacters.h"
#include "printing/ZplGraphicCodec.h"
#include "printing/ZplScale.h"
#include "printing/ZplTokenizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using Zpl::isDigit;
using Zpl::isSpace;

using Kind = ZplExactScaler::Kind;

constexpr int MaxPosition = 6;

struct Row {
    bool known = false;
    std::array<Kind, MaxPosition + 1> at{}; // index 1..6
};
using Table = std::array<std::array<Row, 128>, 128>;

const Table& commandTable() {
    static const Table table = [] {
        Table t{};
        auto add = [&t](const char* name, std::initializer_list<std::pair<int, Kind>> kinds) {
            Row& row = t[uchar(name[0])][uchar(name[1])];
            row.known = true;
            for (const auto& [position, kind] : kinds)
                row.at[size_t(position)] = kind;
        };
        const Kind P = Kind::Position;
        const Kind S = Kind::Size;
        for (const char* name : {"FO", "FT", "LH"})
            add(name, {{1, P}, {2, P}});
        for (const char* name : {"LT", "LS"})
            add(name, {{1, P}});
        for (const char* name : {"PW", "LL", "ML"})
            add(name, {{1, S}});
        for (const char* name : {"GB", "GD", "GE"})
            add(name, {{1, S}, {2, S}, {3, S}});
        add("GC", {{1, S}, {2, S}});
        add("GS", {{2, S}, {3, S}});
        add("FB", {{1, S}, {3, P}, {5, P}});
        add("TB", {{2, S}, {3, S}});
        add("FP", {{2, P}});
        add("FM", {{1, P}, {2, P}, {3, P}, {4, P}, {5, P}, {6, P}});
        // Bar code heights: second parameter for most, third where a check digit flag comes
        // first.
        for (const char* name :
             {"BC", "B2", "BA", "B8", "B9", "BE", "BU", "BS", "BI", "BJ", "BL", "BZ", "B5", "BF"})
            add(name, {{2, S}});
        for (const char* name : {"B1", "B3", "BK", "BM", "BP"})
            add(name, {{3, S}});
        // Row heights counted in modules.
        for (const char* name : {"B7", "BB", "B4"})
            add(name, {{2, Kind::Rows}});
        add("BQ", {{3, Kind::Magnification}});
        add("BO", {{2, Kind::Magnification}});
        add("B0", {{2, Kind::Magnification}});
        add("BX", {{2, S}});
        add("BR", {{3, Kind::Magnification}, {5, S}});
        add("BT", {{2, S}, {4, S}, {5, S}, {6, S}});
        return t;
    }();
    return table;
}

const char* findComma(const char* b, const char* e) {
    return static_cast<const char*>(std::memchr(b, ',', size_t(e - b)));
}

void trim(const char*& b, const char*& e) {
    while (b < e && isSpace(*b))
        ++b;
    while (e > b && isSpace(e[-1]))
        --e;
}

// A trimmed text that is a plain decimal number of modest size ("12", "-3", "2.5"); nullopt
// for anything else, which is then left as it is.
std::optional<double> numberIn(const char* b, const char* e) {
    trim(b, e);
    bool negative = false;
    if (b < e && (*b == '+' || *b == '-')) {
        negative = *b == '-';
        ++b;
    }
    double value = 0;
    int digits = 0;
    while (b < e && isDigit(*b) && digits < 10) {
        value = value * 10 + (*b++ - '0');
        ++digits;
    }
    if (b < e && *b == '.') {
        ++b;
        double unit = 0.1;
        for (int fraction = 0; b < e && isDigit(*b) && fraction < 10; ++fraction, unit /= 10) {
            value += (*b++ - '0') * unit;
            ++digits;
        }
    }
    if (b != e || digits == 0)
        return std::nullopt;
    return negative ? -value : value;
}

// std::llround for values below 2^52, inline: x minus its whole part is exact.
qint64 roundHalfAway(double x) {
    const auto whole = qint64(x);
    const double rest = x - double(whole);
    if (rest >= 0.5)
        return whole + 1;
    if (rest <= -0.5)
        return whole - 1;
    return whole;
}

// The dot matrix of the bitmap fonts A-H, in dots; the OCR fonts E and H are drawn on larger
// matrices from 12 dots/mm up.
std::optional<std::pair<double, double>> bitmapCell(char font, double dotsPerMm) {
    switch (font) {
    case 'A':
        return std::pair{9.0, 5.0};
    case 'B':
        return std::pair{11.0, 7.0};
    case 'C':
    case 'D':
        return std::pair{18.0, 10.0};
    case 'E':
        return dotsPerMm >= 11.5 ? std::pair{42.0, 20.0} : std::pair{28.0, 15.0};
    case 'F':
        return std::pair{26.0, 13.0};
    case 'G':
        return std::pair{60.0, 40.0};
    case 'H':
        return dotsPerMm >= 11.5 ? std::pair{34.0, 22.0} : std::pair{21.0, 13.0};
    default:
        return std::nullopt;
    }
}

// The nearest whole number, 1 to 10; halfway goes down, so that text and bar codes that cannot
// keep their size exactly rather stay inside the space the label gave them.
qint64 nearestTimes(double value) {
    const double whole = std::floor(value);
    const qint64 times = qint64(value - whole > 0.5 ? whole + 1 : whole);
    return std::clamp<qint64>(times, 1, 10);
}

qint64 magnification(double dots, double cell) {
    return nearestTimes(dots / cell);
}

// Room for graphics: a few megabytes, and more for a longer text, up to a bound that keeps the
// memory of one run modest whatever the text.
constexpr qint64 BaseImageBudget = 4 << 20;
constexpr qint64 ImageBudgetPerByte = 256;
constexpr qint64 MaxImageBudget = qint64(256) << 20;
// One graphic's image before and after, in memory at once.
constexpr qint64 MaxGraphicBytes = qint64(64) << 20;
// What translated graphics may add to the output beyond the input's own length. A label at 600
// dpi fits many times over; a graphic past it is passed through as it came.
constexpr qint64 OutputGrowthBudget = qint64(32) << 20;

} // namespace

ZplExactScaler::ZplExactScaler(double fromDotsPerMm, double toDotsPerMm)
    : m_out(0), m_factor(toDotsPerMm / fromDotsPerMm), m_resampler(m_factor),
      m_fromDotsPerMm(fromDotsPerMm), m_toDotsPerMm(toDotsPerMm) {}

QByteArray ZplExactScaler::run(const QByteArray& zpl) {
    m_out = ByteWriter(zpl.size() + zpl.size() / 2 + 16);
    m_imageBudget =
        std::min(MaxImageBudget, BaseImageBudget + qint64(zpl.size()) * ImageBudgetPerByte);
    m_input = zpl.constData();
    ZplTokenizer tokenizer(zpl);
    ZplToken token;
    while (tokenizer.next(token))
        command(token);
    return m_out.take();
}

void ZplExactScaler::command(const ZplToken& token) {
    const char a = token.name[0];
    const char b = token.name[1];
    if (token.kind == ZplToken::Kind::Control) {
        if (!(a == 'D' && b == 'G' && withinOutput(token, &ZplExactScaler::downloadGraphic)))
            m_out.put(token.begin, token.end - token.begin);
        return;
    }
    if (token.kind == ZplToken::Kind::Format) {
        if (a == 'A' && token.end - token.begin >= 2) {
            m_out.put(token.begin, token.end - token.begin >= 3 ? 3 : 2);
            font(token.parameters(), token.end, b);
            return;
        }
        if (a == 'C' && b == 'F') {
            m_out.put(token.begin, 3);
            const char* p = token.parameters();
            const char* comma = findComma(p, token.end);
            const char* nameEnd = comma ? comma : token.end;
            const char* nameBegin = p;
            trim(nameBegin, nameEnd);
            if (nameBegin < nameEnd)
                m_defaultFont = *nameBegin;
            m_out.put(p, (comma ? comma : token.end) - p);
            // From the comma on, ^CF reads like ^A after its orientation.
            if (comma)
                font(comma, token.end, m_defaultFont);
            return;
        }
        if (a == 'B' && b == 'Y') {
            m_out.put(token.begin, 3);
            barModule(token.parameters(), token.end);
            return;
        }
        if (a == 'G' && b == 'F' && withinOutput(token, &ZplExactScaler::graphicField))
            return;
        if (uchar(a) < 128 && uchar(b) < 128) {
            const Row& row = commandTable()[uchar(a)][uchar(b)];
            if (row.known) {
                m_out.put(token.begin, 3);
                parameters(token.parameters(), token.end, row.at.data(), MaxPosition);
                return;
            }
        }
    }
    m_out.put(token.begin, token.end - token.begin);
}

std::optional<qint64> ZplExactScaler::scaled(Kind kind, double value) const {
    const double product = value * m_factor;
    if (std::fabs(value) > Zpl::MaxDots || !std::isfinite(product))
        return std::nullopt;
    const qint64 nearest = roundHalfAway(product);
    switch (kind) {
    case Kind::Keep:
        return std::nullopt;
    case Kind::Position:
        return nearest;
    case Kind::Size:
        return value > 0 ? std::max<qint64>(1, nearest) : nearest;
    case Kind::Module:
        if (value <= 0)
            return std::nullopt;
        return nearestTimes(product);
    case Kind::Magnification:
        if (value <= 0)
            return std::nullopt;
        return std::clamp<qint64>(nearest, 1, 10);
    case Kind::Rows:
        if (value <= 0)
            return std::nullopt;
        return std::max<qint64>(1, std::llround(product * m_moduleFrom / m_moduleTo));
    }
    return std::nullopt;
}

// Each listed parameter that is a number gets its scaled value in place of the number; spaces
// around it, and everything else, stay.
void ZplExactScaler::parameters(const char* b, const char* e, const Kind* kinds, int count) {
    int last = 0;
    for (int i = 1; i <= count; ++i) {
        if (kinds[i] != Kind::Keep)
            last = i;
    }
    const char* p = b;
    for (int position = 1; position <= last; ++position) {
        const char* comma = findComma(p, e);
        const char* pieceEnd = comma ? comma : e;
        const std::optional<double> value =
            kinds[position] == Kind::Keep ? std::nullopt : numberIn(p, pieceEnd);
        const std::optional<qint64> result = value ? scaled(kinds[position], *value) : std::nullopt;
        if (result) {
            const char* numberBegin = p;
            const char* numberEnd = pieceEnd;
            trim(numberBegin, numberEnd);
            m_out.put(p, numberBegin - p);
            m_out.putNumber(*result);
            m_out.put(numberEnd, pieceEnd - numberEnd);
        } else {
            m_out.put(p, pieceEnd - p);
        }
        if (!comma)
            return;
        m_out.put(',');
        p = comma + 1;
    }
    m_out.put(p, e - p);
}

// ^BY: the module width to the nearest dot, the ratio as it is (so wide bars stay the same
// multiple of the narrow ones), the height scaled.
void ZplExactScaler::barModule(const char* b, const char* e) {
    const char* comma = findComma(b, e);
    const std::optional<double> width = numberIn(b, comma ? comma : e);
    const std::optional<qint64> module = width ? scaled(Kind::Module, *width) : std::nullopt;
    static constexpr Kind kinds[] = {Kind::Keep, Kind::Module, Kind::Keep, Kind::Size};
    parameters(b, e, kinds, 3);
    if (module) {
        m_moduleFrom = *width;
        m_moduleTo = double(*module);
    }
}

// The sizes of ^A (from the orientation on) and ^CF (from the comma after the font on). A
// bitmap font keeps its letter: its height and width become the nearest whole magnification at
// the target, written out in full (a missing one follows the other, as the printer does).
// Other fonts scale like any size.
void ZplExactScaler::font(const char* b, const char* e, char name) {
    const auto cellFrom = bitmapCell(name, m_fromDotsPerMm);
    const auto cellTo = bitmapCell(name, m_toDotsPerMm);
    // ^A: orientation, height, width; ^CF (from its first comma): "", height, width.
    const char* comma1 = findComma(b, e);
    if (!cellFrom || !cellTo || !comma1) {
        static constexpr Kind kinds[] = {Kind::Keep, Kind::Keep, Kind::Size, Kind::Size};
        parameters(b, e, kinds, 3);
        return;
    }
    const char* comma2 = findComma(comma1 + 1, e);
    const char* comma3 = comma2 ? findComma(comma2 + 1, e) : nullptr;
    const std::optional<double> height = numberIn(comma1 + 1, comma2 ? comma2 : e);
    const std::optional<double> width =
        comma2 ? numberIn(comma2 + 1, comma3 ? comma3 : e) : std::nullopt;
    if ((height && std::fabs(*height) > Zpl::MaxDots) ||
        (width && std::fabs(*width) > Zpl::MaxDots)) {
        m_out.put(b, e - b);
        return;
    }
    const bool hasHeight = height && *height > 0;
    const bool hasWidth = width && *width > 0;
    qint64 heightTimes = hasHeight ? magnification(*height, cellFrom->first) : 1;
    qint64 widthTimes = hasWidth ? magnification(*width, cellFrom->second) : heightTimes;
    if (!hasHeight && hasWidth)
        heightTimes = widthTimes;
    const auto target = [this](qint64 times, double from, double to) {
        return magnification(double(times) * from * m_factor, to) * qint64(to);
    };
    m_out.put(b, comma1 - b);
    m_out.put(',');
    m_out.putNumber(target(heightTimes, cellFrom->first, cellTo->first));
    m_out.put(',');
    m_out.putNumber(target(widthTimes, cellFrom->second, cellTo->second));
    if (comma3) {
        m_out.put(comma3, e - comma3);
    } else {
        const char* tail = e;
        while (tail > comma1 && isSpace(tail[-1]))
            --tail;
        m_out.put(tail, e - tail);
    }
}

// Translates one graphic command with `translate`; when what it wrote makes the output grow past
// its budget, it is taken back, and false leaves the command to be copied as it came.
bool ZplExactScaler::withinOutput(const ZplToken& token,
                                  bool (ZplExactScaler::*translate)(const ZplToken&)) {
    const qsizetype start = m_out.size();
    if (!(this->*translate)(token))
        return false;
    // What the output has grown by over the input read so far.
    if (m_out.size() - (token.end - m_input) <= OutputGrowthBudget)
        return true;
    // Back to where the command started: claim() gives the writing position without growing.
    char* const position = m_out.claim(0);
    m_out.release(position - (m_out.size() - start));
    m_lastGraphic.clear();
    m_lastTranslation.clear();
    return false;
}

// Decodes one graphic into m_source and resamples it into m_image; false when it cannot be
// decoded or is beyond the budget.
bool ZplExactScaler::resample(char form, const char* data, const char* dataEnd, qint64 totalBytes,
                              qint64 rowBytes) {
    if (totalBytes <= 0 || rowBytes <= 0 || totalBytes > m_imageBudget)
        return false;
    const qint64 rows = (totalBytes + rowBytes - 1) / rowBytes;
    const qint64 sourceBytes = rows * rowBytes;
    const qint64 resultBytes =
        MonoBitmap::resampledSize(qsizetype(rowBytes), qsizetype(rows), m_factor, m_imageBudget);
    const qint64 room = std::min(m_imageBudget, MaxGraphicBytes);
    if (sourceBytes > room || resultBytes < 0 || sourceBytes + resultBytes > room)
        return false;
    m_source.assign(size_t(sourceBytes), 0);
    if (form == 'B') {
        std::memcpy(m_source.data(), data, size_t(std::min<qint64>(dataEnd - data, sourceBytes)));
    } else if (!ZplGraphicCodec::decodeInto(data, dataEnd, qsizetype(rowBytes), m_source.data(),
                                            qsizetype(totalBytes))) {
        return false;
    }
    m_imageBudget -= sourceBytes + resultBytes;
    m_image.resize(size_t(resultBytes));
    m_imageRowBytes = (m_resampler.scaledCount(rowBytes * 8) + 7) / 8;
    m_resampler.resample(m_source.data(), rowBytes, rows, m_image.data());
    return true;
}

// A graphic command the same as the last one up to the end of its data (a batch carries the
// same logo on every label) gets the same translation: its head as it is, then what was written
// for the rest. It counts against the budget like a new image.
bool ZplExactScaler::repeatGraphic(const char* begin, const char* headEnd, const char* dataEnd) {
    const qsizetype head = headEnd - begin;
    const qsizetype size = dataEnd - begin;
    const auto translation = qsizetype(m_lastTranslation.size());
    if (size != qsizetype(m_lastGraphic.size()) || head != m_lastGraphicHead ||
        translation > m_imageBudget || std::memcmp(begin, m_lastGraphic.data(), size_t(size)) != 0)
        return false;
    m_imageBudget -= translation;
    m_out.put(begin, head);
    m_out.put(m_lastTranslation.data(), translation);
    return true;
}

void ZplExactScaler::rememberGraphic(const char* begin, const char* headEnd, const char* dataEnd,
                                     qsizetype written) {
    m_lastGraphic.assign(begin, dataEnd);
    m_lastGraphicHead = headEnd - begin;
    m_lastTranslation.assign(m_out.data() + written, m_out.data() + m_out.size());
}

// The resampled image in the form its source came in.
void ZplExactScaler::writeImage(char form, const char* data, const char* dataEnd) {
    if (form == 'B')
        m_out.put(reinterpret_cast<const char*>(m_image.data()), qsizetype(m_image.size()));
    else
        ZplGraphicCodec::encodeTo(m_out, m_image.data(), qsizetype(m_image.size()),
                                  qsizetype(m_imageRowBytes),
                                  ZplGraphicCodec::formOf(data, dataEnd));
}

namespace {

// Whole non-negative numbers of up to 12 digits, spaces around allowed.
std::optional<qint64> countIn(const char* b, const char* e) {
    trim(b, e);
    if (b == e || e - b > 12)
        return std::nullopt;
    qint64 value = 0;
    for (; b < e; ++b) {
        if (!isDigit(*b))
            return std::nullopt;
        value = value * 10 + (*b - '0');
    }
    return value;
}

// The first `count` commas of [b, e); false when there are fewer.
bool commas(const char* b, const char* e, const char** found, int count) {
    for (int i = 0; i < count; ++i) {
        found[i] = findComma(b, e);
        if (!found[i])
            return false;
        b = found[i] + 1;
    }
    return true;
}

// Where graphic data written as text ends: its trailing line breaks and spaces stay after it.
const char* textDataEnd(const char* b, const char* e) {
    while (e > b && isSpace(e[-1]))
        --e;
    return e;
}

} // namespace

// ^GFa,b,c,d,data: a the form (A hex or ZB64 text, B raw bytes, C compressed bytes), b the bytes
// sent, c the bytes of the image, d the bytes of a row.
bool ZplExactScaler::graphicField(const ZplToken& token) {
    const char* p = token.parameters();
    const char* c[4] = {};
    if (!commas(p, token.end, c, 4))
        return false;
    const char* formBegin = p;
    const char* formEnd = c[0];
    trim(formBegin, formEnd);
    if (formEnd - formBegin != 1)
        return false;
    char form = *formBegin;
    form = (form >= 'a' && form <= 'z') ? char(form - 'a' + 'A') : form;
    const auto sent = countIn(c[0] + 1, c[1]);
    const auto total = countIn(c[1] + 1, c[2]);
    const auto rowBytes = countIn(c[2] + 1, c[3]);
    if (!sent || !total || !rowBytes)
        return false;
    const char* data = c[3] + 1;
    const char* dataEnd = token.end;
    if (form == 'B' || form == 'C') {
        dataEnd = data + std::min<qint64>(*sent, token.end - data);
        // Compressed bytes are read only when they are ZB64 text.
        if (form == 'C' && ZplGraphicCodec::formOf(data, dataEnd) == ZplGraphicCodec::Form::Hex)
            return false;
    } else if (form == 'A') {
        dataEnd = textDataEnd(data, token.end);
    } else {
        return false;
    }
    if (repeatGraphic(token.begin, formEnd, dataEnd)) {
        m_out.put(dataEnd, token.end - dataEnd);
        return true;
    }
    if (!resample(form == 'C' ? 'A' : form, data, dataEnd, *total, *rowBytes))
        return false;
    const auto newTotal = qint64(m_image.size());
    m_out.put(token.begin, formEnd - token.begin);
    const qsizetype written = m_out.size();
    m_out.put(',');
    if (form == 'C') {
        // The bytes sent are those of the ZB64 text, known once it is written.
        ByteWriter text(newTotal * 2 + 64);
        ZplGraphicCodec::encodeTo(text, m_image.data(), qsizetype(newTotal),
                                  qsizetype(m_imageRowBytes),
                                  ZplGraphicCodec::formOf(data, dataEnd));
        m_out.putNumber(text.size());
        m_out.put(',');
        m_out.putNumber(newTotal);
        m_out.put(',');
        m_out.putNumber(m_imageRowBytes);
        m_out.put(',');
        m_out.put(text.take());
    } else {
        m_out.putNumber(newTotal);
        m_out.put(',');
        m_out.putNumber(newTotal);
        m_out.put(',');
        m_out.putNumber(m_imageRowBytes);
        m_out.put(',');
        writeImage(form, data, dataEnd);
    }
    rememberGraphic(token.begin, formEnd, dataEnd, written);
    m_out.put(dataEnd, token.end - dataEnd);
    return true;
}

// ~DGd:o.x,t,w,data: t the bytes of the image, w the bytes of a row, the data as ^GFA's.
bool ZplExactScaler::downloadGraphic(const ZplToken& token) {
    const char* p = token.parameters();
    const char* c[3] = {};
    if (!commas(p, token.end, c, 3))
        return false;
    const auto total = countIn(c[0] + 1, c[1]);
    const auto rowBytes = countIn(c[1] + 1, c[2]);
    if (!total || !rowBytes)
        return false;
    const char* data = c[2] + 1;
    const char* dataEnd = textDataEnd(data, token.end);
    if (repeatGraphic(token.begin, c[0] + 1, dataEnd)) {
        m_out.put(dataEnd, token.end - dataEnd);
        return true;
    }
    if (!resample('A', data, dataEnd, *total, *rowBytes))
        return false;
    m_out.put(token.begin, c[0] + 1 - token.begin);
    const qsizetype written = m_out.size();
    m_out.putNumber(qint64(m_image.size()));
    m_out.put(',');
    m_out.putNumber(m_imageRowBytes);
    m_out.put(',');
    writeImage('A', data, dataEnd);
    rememberGraphic(token.begin, c[0] + 1, dataEnd, written);
    m_out.put(dataEnd, token.end - dataEnd);
    return true;
}
