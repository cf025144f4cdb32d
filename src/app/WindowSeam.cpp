// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowSeam.h"

#include <QLoggingCategory>

// Off unless asked for (QT_LOGGING_RULES="skelvane.windows.info=true"): lets a test see the
// settings window come up in a running instance.
namespace {
Q_LOGGING_CATEGORY(lcWindows, "skelvane.windows", QtWarningMsg)
}

namespace Windows {
namespace {
WindowSeam* g_seam = nullptr;
}

void setSeam(WindowSeam* seam) {
    g_seam = seam;
}

WindowSeam* seam() {
    return g_seam;
}

void showSettingsWindow() {
    qCInfo(lcWindows, "settings window shown");
    if (g_seam)
        g_seam->showSettingsWindow();
}

void makeStatusItem() {
    if (g_seam)
        g_seam->makeStatusItem();
}
} // namespace Windows
