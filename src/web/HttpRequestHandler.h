// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/HttpRequest.h"

#include <functional>

// Called exactly once with the reply body (possibly empty).
using HttpRespond = std::function<void(const QByteArray& body)>;

// What answers requests; the transport knows nothing else about it.
class HttpRequestHandler {
public:
    virtual ~HttpRequestHandler() = default;
    // May call `respond` before returning or later from the event loop.
    virtual void handle(const HttpRequest& request, HttpRespond respond) = 0;
};
