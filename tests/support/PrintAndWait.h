// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printing/LabelPrinter.h"
#include "printing/LprCommand.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <optional>

// Prints and runs the event loop until lpr has ended: what went to CUPS, if anything.
inline std::optional<LabelPrinter::Submission>
printAndWait(LabelPrinter& printer, const QString& path, const QString& language,
             const PrintTarget& target, int timeoutMs = 30000,
             const QString& submission = LprCommand::newSubmission()) {
    std::optional<LabelPrinter::Outcome> outcome;
    printer.print(path, language, target, submission, QString(), nullptr,
                  [&outcome](const LabelPrinter::Outcome& done) { outcome = done; });
    // Never before print() has returned.
    EXPECT_FALSE(outcome.has_value());
    EXPECT_TRUE(spinUntil([&outcome] { return outcome.has_value(); }, timeoutMs));
    return outcome ? outcome->submission : std::nullopt;
}
