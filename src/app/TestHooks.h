// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Switches that let the end-to-end tests drive the built program. They exist only in builds made
// with SKELVANE_TEST_HOOKS and act only when the environment variable SKELVANE_TEST_HOOKS is 1,
// so a user's program never crashes on request or sends reports elsewhere.
namespace TestHooks {

// A later launch with this argument makes the running instance use an absent object.
inline constexpr char UnhandledErrorArgument[] = "--test-unhandled-error";

#ifdef SKELVANE_TEST_HOOKS
bool enabled();
#else
// Known false at compile time, so a release build holds nothing of the switches.
constexpr bool enabled() {
    return false;
}
#endif

} // namespace TestHooks
