// SPDX-License-Identifier: GPL-3.0-or-later
// Reading how a printer says it stands, as the printer status probe does: the bytes a ZPL printer
// answers on its raw port to ~HS~HQES, and what ipptool prints of CUPS's printer-state-reasons.
// Input: the bytes, read both ways; also read as "lpstat -v" output for the device of queue "Q".
#include "FuzzSupport.h"

#include "printers/CupsPrinterState.h"
#include "printers/PrinterDevice.h"
#include "printers/ZplStatusReply.h"

namespace {

// What any condition must hold, however odd the reply it came from.
void checkCondition(const PrinterCondition& condition) {
    FUZZ_CHECK(condition.labelsRemaining >= -1 && condition.labelsRemaining <= 99'999'999);
    FUZZ_CHECK(condition.isProblem() == !condition.problemText().isEmpty());
    QStringList reasons = condition.reasons;
    FUZZ_CHECK(reasons.removeDuplicates() == 0);
    FUZZ_CHECK(!reasons.contains(QString()));
    // A problem state always names its reason; a ready printer names none of them.
    static const std::pair<PrinterCondition::State, const char*> named[] = {
        {PrinterCondition::State::PaperOut, "paper-out"},
        {PrinterCondition::State::HeadOpen, "head-open"},
        {PrinterCondition::State::RibbonOut, "ribbon-out"},
        {PrinterCondition::State::Paused, "paused"},
    };
    for (const auto& [state, reason] : named) {
        const bool listed = reasons.contains(QLatin1String(reason));
        if (condition.state == state)
            FUZZ_CHECK(listed);
        if (condition.state == PrinterCondition::State::Ready)
            FUZZ_CHECK(!listed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = wholeInput(data, size);
    const PrinterCondition fromPrinter = ZplStatusReply::parse(bytes);
    checkCondition(fromPrinter);
    ZplStatusReply::isComplete(bytes);
    const QString text = QString::fromUtf8(bytes);
    checkCondition(CupsPrinterState::parse(text));
    if (const auto socket =
            PrinterDevice::socketOf(PrinterDevice::uriOf(text, QStringLiteral("Q"))))
        FUZZ_CHECK(!socket->host.isEmpty() && socket->port > 0);
    return 0;
}
