// SPDX-License-Identifier: GPL-3.0-or-later
// Reading what the CUPS tools print, as PrinterCatalog::reload does for every queue. Input: the
// output of "lpstat -v", of "lpoptions -p QUEUE" and of "lpoptions -p QUEUE -l", separated by NUL
// bytes (missing parts are empty).
#include "FuzzSupport.h"

#include "platform/TextRules.h"
#include "printers/CupsOutput.h"
#include "printers/PpdFiles.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = wholeInput(data, size).split('\0');
    const auto part = [&parts](qsizetype i) {
        return i < parts.size() ? QString::fromUtf8(parts[i]) : QString();
    };
    const QString options = part(1);
    const QString listing = part(2);
    for (const QString& line : TextRules::lines(part(0))) {
        const QString queue = Cups::queueName(line);
        FUZZ_CHECK(!queue.contains(QLatin1Char(':')));
    }
    const QString description = Cups::description(options);
    Cups::resolution(listing);
    Cups::hasDriverMarker(listing, description);
    Ppd::fileName(description);
    return 0;
}
