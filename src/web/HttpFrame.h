// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

struct HttpFrameLimits {
    qsizetype headerBytes = 64 * 1024;
    qsizetype bodyBytes = 64 * 1024 * 1024;
};

enum class HttpFrameState { Incomplete, Complete, HeaderTooLarge, BodyTooLarge };

// Where one request ends in what a connection has received.
struct HttpFrame {
    HttpFrameState state = HttpFrameState::Incomplete;
    qsizetype headerLength = -1; // bytes before the blank line; -1 while not found
    qsizetype bodyLength = 0;    // the body's bytes announced by Content-Length
};
