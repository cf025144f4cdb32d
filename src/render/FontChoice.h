// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A font as ^A and ^CF name it: the font's letter or digit and the height and width asked for
// in dots (0 where not given).
struct FontChoice {
    char name = 'A';
    int height = 0;
    int width = 0;
};
