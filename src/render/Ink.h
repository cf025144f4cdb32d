// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// How a drawn dot changes the label: printed black, cleared white, or flipped (^FR, ^LR).
enum class Ink : quint8 { Black, White, Reverse };
