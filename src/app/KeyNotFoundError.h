// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ProgramError.h"

// A dictionary had no entry for the key asked for.
class KeyNotFoundError final : public ProgramError {
public:
    using ProgramError::ProgramError;
};
