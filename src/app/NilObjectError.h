// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ProgramError.h"

// An absent object was used.
class NilObjectError final : public ProgramError {
public:
    using ProgramError::ProgramError;
};
