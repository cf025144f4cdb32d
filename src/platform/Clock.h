// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

// The time of day, behind a seam so tests can set it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};
