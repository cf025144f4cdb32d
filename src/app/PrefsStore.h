// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loading and saving the settings of the application object.
namespace MainModule {

// Defaults, then the settings file; restores the selected label size. Without a file (first
// run) the settings window is shown and the defaults are saved.
void LoadPrefs();

// Rewrites the settings file from the dictionary. The new file replaces the old one in a single
// rename, so a failed save leaves the previous settings intact. Returns false (after telling the
// user) when the file could not be written.
bool SavePrefs();

} // namespace MainModule
