// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/PrintOrigin.h"

#include <QString>

class Alerts;
class Clock;
class SettingsStore;

// What becomes of a printed file: a watched file is deleted or moved, a remote job's download is
// deleted, and dropped files are moved or deleted only when "movDelDropped" is on.
class AfterPrint {
public:
    AfterPrint(const SettingsStore& settings, Alerts& alerts, const Clock& clock);

    void apply(PrintOrigin origin, const QString& path);

    // Deletes the file ("watchDelMove" 0) or moves it into "watchMoveLocation" by copy and
    // delete. A file that cannot be copied stays where it is and the user is told.
    void moveOrDelete(const QString& path);

private:
    void tellKept(const QString& path, const QString& why);

    const SettingsStore& m_settings;
    Alerts& m_alerts;
    const Clock& m_clock;
};
