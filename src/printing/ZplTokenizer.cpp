// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/ZplTokenizer.h"

#include "printing/ZplCharacters.h"

#include <algorithm>
#include <cstring>

namespace {

using Zpl::upper;

bool is(const ZplToken& token, char a, char b) {
    return token.name[0] == a && token.name[1] == b;
}

const char* findByte(const char* b, const char* e, char c) {
    return static_cast<const char*>(std::memchr(b, c, size_t(e - b)));
}

} // namespace

ZplTokenizer::ZplTokenizer(const QByteArray& zpl)
    : m_pos(zpl.constData()), m_end(zpl.constData() + zpl.size()) {}

const char* ZplTokenizer::nextOf(char prefix, const char* from, const char*& cached) {
    if (cached == nullptr || cached < from) {
        const char* found = findByte(from, m_end, prefix);
        cached = found ? found : m_end;
    }
    return cached;
}

const char* ZplTokenizer::findPrefix(const char* from, bool formatOnly) {
    const char* format = nextOf(m_format, from, m_nextFormat);
    if (formatOnly || m_control == m_format)
        return format;
    return std::min(format, nextOf(m_control, from, m_nextControl));
}

bool ZplTokenizer::next(ZplToken& token) {
    if (m_pos >= m_end)
        return false;
    token = ZplToken{};
    token.begin = m_pos;
    if (*m_pos != m_format && *m_pos != m_control) {
        token.kind = ZplToken::Kind::Text;
        token.end = findPrefix(m_pos, false);
        m_pos = token.end;
        return true;
    }
    token.kind = *m_pos == m_format ? ZplToken::Kind::Format : ZplToken::Kind::Control;
    const char* p = m_pos + 1;
    if (p < m_end)
        token.name[0] = upper(p[0]);
    if (p + 1 < m_end)
        token.name[1] = upper(p[1]);
    const char* afterName = std::min(p + 2, m_end);
    const bool format = token.kind == ZplToken::Kind::Format;
    const bool fieldData =
        format && (is(token, 'F', 'D') || is(token, 'F', 'V') || is(token, 'F', 'X'));
    if (is(token, 'C', 'C') || is(token, 'C', 'T')) {
        // The new prefix is the byte after the name, whatever it is.
        token.end = std::min(afterName + 1, m_end);
    } else {
        // A prefix right after this one is the command's own name ("^^" is not two commands).
        token.end = findPrefix(std::min(p + 1, m_end), fieldData);
        if (format && is(token, 'G', 'F'))
            token.end = binaryGraphicEnd(afterName, token.end);
    }
    m_pos = token.end;
    followPrefixChange(token);
    return true;
}

// ^GFB and ^GFC carry `byte count` raw bytes after the fourth comma, which may hold prefixes of
// their own; the command runs at least that far (to the end of the text at most).
const char* ZplTokenizer::binaryGraphicEnd(const char* parameters, const char* commandEnd) {
    const char* p = parameters;
    while (p < commandEnd && (*p == ' '))
        ++p;
    if (p >= commandEnd || (upper(*p) != 'B' && upper(*p) != 'C'))
        return commandEnd;
    const char* commas[4] = {};
    const char* scan = p;
    for (const char*& comma : commas) {
        comma = findByte(scan, commandEnd, ',');
        if (!comma)
            return commandEnd;
        scan = comma + 1;
    }
    qint64 bytes = 0;
    int digits = 0;
    for (const char* d = commas[0] + 1; d < commas[1]; ++d) {
        if (*d == ' ')
            continue;
        if (*d < '0' || *d > '9' || ++digits > 15)
            return commandEnd;
        bytes = bytes * 10 + (*d - '0');
    }
    if (digits == 0)
        return commandEnd;
    const char* data = commas[3] + 1;
    const char* dataEnd = (m_end - data <= bytes) ? m_end : data + bytes;
    if (dataEnd <= commandEnd)
        return commandEnd;
    return findPrefix(dataEnd, false);
}

void ZplTokenizer::followPrefixChange(const ZplToken& token) {
    if (token.end - token.begin < 4 || !(is(token, 'C', 'C') || is(token, 'C', 'T')))
        return;
    const char prefix = token.begin[3];
    // A prefix must stay a printable byte; anything else would end every command.
    if (uchar(prefix) <= ' ' || uchar(prefix) >= 127 || prefix == ',')
        return;
    if (is(token, 'C', 'C'))
        m_format = prefix;
    else
        m_control = prefix;
    m_nextFormat = m_nextControl = nullptr;
}
