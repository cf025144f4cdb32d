// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Desktop notifications. Posting never waits and never fails loudly: a desktop without a
// notification service just shows nothing.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void post(const QString& title, const QString& body) = 0;
};
