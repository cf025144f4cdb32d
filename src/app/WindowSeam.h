// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The windows that the logic asks for. The app installs the widget implementation; tests install
// a recorder. Without one, requests are ignored (a headless run shows nothing).
class WindowSeam {
public:
    virtual ~WindowSeam() = default;
    // Shows the settings window, makes the application active and orders the window in front of
    // all others.
    virtual void showSettingsWindow() = 0;
    // Creates the status item with its menu (display styles 1 and 2).
    virtual void makeStatusItem() {}
};

namespace Windows {
void setSeam(WindowSeam* seam); // not owned
WindowSeam* seam();
void showSettingsWindow();
void makeStatusItem();
} // namespace Windows
