// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TestHooks.h"

#include <QString>

#ifdef SKELVANE_TEST_HOOKS
namespace TestHooks {

bool enabled() {
    return qEnvironmentVariable("SKELVANE_TEST_HOOKS") == QLatin1String("1");
}

} // namespace TestHooks
#endif
