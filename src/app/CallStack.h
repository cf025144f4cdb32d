// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace CallStack {
// The frames of the current call stack, innermost first, without the `skip` innermost ones.
QStringList current(int skip = 0);
} // namespace CallStack
