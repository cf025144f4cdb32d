// SPDX-License-Identifier: GPL-3.0-or-later
// The label sizes of a PPD's text, as Ppd::readPaperSizes hands the file over. Input: the file.
#include "FuzzSupport.h"

#include "printers/PpdFiles.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<PaperSizeRef> sizes =
        Ppd::parsePaperSizes(QString::fromUtf8(wholeInput(data, size)));
    for (const PaperSizeRef& paper : sizes) {
        FUZZ_CHECK(paper != nullptr);
        // Sizes Zpl::setSize can turn into dots: finite and within a million inches.
        FUZZ_CHECK(std::isfinite(paper->widthInches()) && std::fabs(paper->widthInches()) <= 1e6);
        FUZZ_CHECK(std::isfinite(paper->heightInches()) && std::fabs(paper->heightInches()) <= 1e6);
    }
    return 0;
}
