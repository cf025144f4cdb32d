// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/FieldText.h"

#include <iconv.h>

namespace FieldText {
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

// The single-byte code pages through the C library's converters; each byte is one character,
// so the output is bounded by the input.
QString fromCodePage(const QByteArray& bytes, const char* codePage) {
    iconv_t cd = iconv_open("UTF-8", codePage);
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* to = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &to, &outLeft) == size_t(-1)) {
            // A byte the code page leaves undefined: skipped.
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    out.truncate(qsizetype(to - out.data()));
    return QString::fromUtf8(out);
}

} // namespace

QByteArray unescaped(const QByteArray& data, char hexIndicator) {
    if (hexIndicator == '\0')
        return data;
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == hexIndicator) {
            const int high = i + 1 < data.size() ? hexValue(data[i + 1]) : -1;
            const int low = i + 2 < data.size() ? hexValue(data[i + 2]) : -1;
            if (high >= 0 && low >= 0) {
                out.append(char(high << 4 | low));
                i += 2;
                continue;
            }
        }
        out.append(data[i]);
    }
    return out;
}

QString decoded(const QByteArray& bytes, int encoding) {
    if (encoding == 28)
        return QString::fromUtf8(bytes);
    return fromCodePage(bytes, encoding == 27 ? "CP1252" : "IBM850");
}

} // namespace FieldText
