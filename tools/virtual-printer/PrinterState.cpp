// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrinterState.h"

#include <array>

namespace VirtualPrinter {

namespace {
constexpr std::array kStates{State::Ready, State::PaperOut, State::HeadOpen, State::RibbonOut,
                             State::Paused};
}

QString stateName(State state) {
    switch (state) {
    case State::Ready:
        break;
    case State::PaperOut:
        return QStringLiteral("paper-out");
    case State::HeadOpen:
        return QStringLiteral("head-open");
    case State::RibbonOut:
        return QStringLiteral("ribbon-out");
    case State::Paused:
        return QStringLiteral("paused");
    }
    return QStringLiteral("ready");
}

std::optional<State> stateFromName(QStringView name) {
    for (State state : kStates) {
        if (stateName(state) == name)
            return state;
    }
    return std::nullopt;
}

} // namespace VirtualPrinter
