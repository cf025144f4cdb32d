// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterCatalog.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

// Reads the printers again and runs the event loop until the new table is in.
inline void loadPrinters(PrinterCatalog& catalog) {
    bool reloaded = false;
    const QMetaObject::Connection connection =
        QObject::connect(&catalog, &PrinterCatalog::reloaded, [&reloaded] { reloaded = true; });
    catalog.reload();
    EXPECT_TRUE(spinUntil([&reloaded] { return reloaded; }, 120'000)) << "printers not read";
    QObject::disconnect(connection);
}
