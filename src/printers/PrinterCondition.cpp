// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrinterCondition.h"

QString PrinterCondition::stateName() const {
    switch (state) {
    case State::Ready:
        return QStringLiteral("ready");
    case State::HeadOpen:
        return QStringLiteral("head-open");
    case State::PaperOut:
        return QStringLiteral("paper-out");
    case State::RibbonOut:
        return QStringLiteral("ribbon-out");
    case State::Paused:
        return QStringLiteral("paused");
    case State::Error:
        return QStringLiteral("error");
    case State::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString PrinterCondition::problemText() const {
    switch (state) {
    case State::HeadOpen:
        return QStringLiteral("print head open");
    case State::PaperOut:
        return QStringLiteral("out of paper");
    case State::RibbonOut:
        return QStringLiteral("out of ribbon");
    case State::Paused:
        return QStringLiteral("paused");
    case State::Error:
        return errorText.isEmpty() ? QStringLiteral("error")
                                   : QStringLiteral("error: %1").arg(errorText);
    case State::Ready:
    case State::Unknown:
        break;
    }
    return {};
}

QString PrinterCondition::problemSentence(const QString& printer) const {
    const QString quoted = QStringLiteral("'%1'").arg(printer);
    switch (state) {
    case State::HeadOpen:
        return QStringLiteral("%1 has its print head open").arg(quoted);
    case State::PaperOut:
        return QStringLiteral("%1 is out of paper").arg(quoted);
    case State::RibbonOut:
        return QStringLiteral("%1 is out of ribbon").arg(quoted);
    case State::Paused:
        return QStringLiteral("%1 is paused").arg(quoted);
    case State::Error:
        return errorText.isEmpty()
                   ? QStringLiteral("%1 reports an error").arg(quoted)
                   : QStringLiteral("%1 reports an error: %2").arg(quoted, errorText);
    case State::Ready:
    case State::Unknown:
        break;
    }
    return {};
}
