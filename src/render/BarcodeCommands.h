// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/BarcodeSymbol.h"

#include <QByteArray>

#include <optional>

class CommandArgs;
struct LabelState;

// The bar code commands (^BC, ^B3, ^BQ, …) read into what zint draws: the symbology, its
// options, the field data as the command takes it (^BC's subset codes, ^BQ's "QA," prefix) and
// the sizes from the command and ^BY.
namespace BarcodeCommands {

// nullopt for a command the renderer does not draw.
std::optional<BarcodeSymbol> symbol(const QByteArray& command, const CommandArgs& args,
                                    const QByteArray& data, const LabelState& label, char rotation,
                                    int dotsPerMm);

} // namespace BarcodeCommands
