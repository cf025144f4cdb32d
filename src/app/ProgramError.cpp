// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramError.h"

#include "app/CallStack.h"

// Two frames up: this constructor and the derived one.
ProgramError::ProgramError(const std::string& what)
    : std::runtime_error(what), m_stack(CallStack::current(2)) {}
