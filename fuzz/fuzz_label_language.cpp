// SPDX-License-Identifier: GPL-3.0-or-later
// Telling a label language from a file's content. Input: the content.
#include "FuzzSupport.h"

#include "printing/LabelLanguage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<QString> language = LabelLanguage::detect(wholeInput(data, size));
    if (language) {
        FUZZ_CHECK(*language == QLatin1String("TSPL") || *language == QLatin1String("DPL") ||
                   *language == QLatin1String("PDF") || *language == QLatin1String("ZPL"));
    }
    return 0;
}
