// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/PrintOrigin.h"

#include <QString>

namespace ChoiceTitle {

// The title of the printer-choice dialog: what asks and for which file, so that a dialog that
// pops up from a web page or the watched folder says where it came from. `moreFiles`: the other
// files of the same dispatch, which the answer covers too.
// "Print label.zpl (from a web page)", "Print a.zpl and 2 more files (from the watched folder)".
QString of(const QString& fileName, PrintOrigin origin, qsizetype moreFiles = 0);

} // namespace ChoiceTitle
