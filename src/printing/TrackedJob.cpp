// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/TrackedJob.h"

QString TrackedJob::stateText() const {
    const auto withReason = [this](const QString& word) {
        return reason.isEmpty() ? word : word + QStringLiteral(": ") + reason;
    };
    switch (state) {
    case State::Sent:
        return QStringLiteral("Sent");
    case State::Queued:
        return status == QLatin1String("processing") ? QStringLiteral("Printing")
                                                     : QStringLiteral("Queued");
    case State::Waiting:
        return withReason(QStringLiteral("Waiting"));
    case State::Printed:
        return printerProblem.isEmpty()
                   ? QStringLiteral("Printed")
                   : QStringLiteral("Delivered \u2014 printer reports: ") + printerProblem;
    case State::Held:
        return withReason(QStringLiteral("Held"));
    case State::Cancelled:
        return QStringLiteral("Cancelled");
    case State::Failed:
        return withReason(QStringLiteral("Failed"));
    }
    return {};
}
