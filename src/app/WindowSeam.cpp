// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowSeam.h"

namespace Windows {
namespace {
WindowSeam* g_seam = nullptr;
}

void setSeam(WindowSeam* seam) { g_seam = seam; }

WindowSeam* seam() { return g_seam; }

void showSettingsWindow() {
    if (g_seam)
        g_seam->showSettingsWindow();
}
} // namespace Windows
