// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The character classes of ZPL text, by ASCII alone: label programs are bytes, and the locale
// must not change how a command is read.
namespace Zpl {

inline bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace Zpl
