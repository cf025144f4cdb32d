// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace VirtualPrinter {

// What a virtual printer's panel would show. Every state but Ready stops printing: jobs wait in
// the printer until it is Ready again.
enum class State { Ready, PaperOut, HeadOpen, RibbonOut, Paused };

// "ready", "paper-out", "head-open", "ribbon-out", "paused": the words the demo's command takes.
QString stateName(State state);
std::optional<State> stateFromName(QStringView name);

} // namespace VirtualPrinter
