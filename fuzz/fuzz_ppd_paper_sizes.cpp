// SPDX-License-Identifier: GPL-3.0-or-later
// The label sizes of a PPD's text, as Ppd::readPaperSizes hands the file over. Input: the file.
#include "FuzzSupport.h"

#include "printers/PpdFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<PaperSizeRef> sizes =
        Ppd::parsePaperSizes(QString::fromUtf8(wholeInput(data, size)));
    for (const PaperSizeRef& paper : sizes) {
        FUZZ_CHECK(paper != nullptr);
        // Whole inches, as the size pop-ups and Zpl::setSize take them.
        FUZZ_CHECK(paper->widthInches() == qint64(paper->widthInches()));
        FUZZ_CHECK(paper->heightInches() == qint64(paper->heightInches()));
    }
    return 0;
}
