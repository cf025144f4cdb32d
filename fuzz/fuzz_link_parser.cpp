// SPDX-License-Identifier: GPL-3.0-or-later
// skvln:// links and the paths and addresses they carry. Input: the link.
#include "FuzzSupport.h"

#include "intake/LinkParser.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString link = QString::fromUtf8(wholeInput(data, size));
    static const QStringList Known = {QStringLiteral("url"), QStringLiteral("file"),
                                      QStringLiteral("printer"), QStringLiteral("notify"),
                                      QStringLiteral("sender")};
    const JobParameters parameters = LinkParser::parse(link);
    for (const QString& key : parameters.keys())
        FUZZ_CHECK(Known.contains(key));
    // A shell path only ever loses characters: quotes and escaping backslashes.
    FUZZ_CHECK(LinkParser::readShellPath(link).size() <= link.size());
    LinkParser::readShellPath(parameters.value(QStringLiteral("file")));
    LinkParser::repairAddress(link);
    LinkParser::repairAddress(parameters.value(QStringLiteral("url")));
    return 0;
}
