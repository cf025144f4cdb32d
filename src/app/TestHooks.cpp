// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TestHooks.h"

#include <QString>

namespace TestHooks {

bool enabled() {
#ifdef SKELVANE_TEST_HOOKS
    return qEnvironmentVariable("SKELVANE_TEST_HOOKS") == QLatin1String("1");
#else
    return false;
#endif
}

} // namespace TestHooks
