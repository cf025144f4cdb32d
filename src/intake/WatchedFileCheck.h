// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileIdentity.h"

#include <QHash>
#include <QSet>
#include <QString>

class Alerts;
class Clock;
class WriteTracker;

// Whether a file found in the watched folder may be printed now. A watched folder is often a
// shared drop folder that others are still writing into, so a file waits while a local process
// has it open for writing, while it changed since the previous look (writers inotify cannot see),
// and while it is younger than a second. A link is printed only when its target lies inside the
// folder. A printed file that could not be moved away waits until it changes.
class WatchedFileCheck {
public:
    WatchedFileCheck(const WriteTracker& writes, Alerts& alerts, const Clock& clock);

    // A new look over the folder starts.
    void beginLook(const QString& folder);
    bool isReady(const QString& path);
    // The file stays after printing (or failing): it is not taken again until it changes.
    void hold(const QString& path);
    // The user declined to print the file: held as above, also when this look had not reached it.
    void decline(const QString& path);
    // The look is over: what was seen becomes the previous look, and what is gone is forgotten.
    void endLook();
    // Whether the last look left a file that may become ready without anything changing in the
    // folder: one still settling, or one not taken for another reason than being held.
    bool hasWaiting() const;

private:
    bool isInsideFolder(const QString& canonicalPath) const;
    void tellOnce(const QString& path, const QString& text);

    const WriteTracker& m_writes;
    Alerts& m_alerts;
    const Clock& m_clock;
    QString m_folder; // canonical
    QHash<QString, FileIdentity> m_lastLook;
    QHash<QString, FileIdentity> m_thisLook;
    QHash<QString, FileIdentity> m_held;
    QSet<QString> m_told;
    QSet<QString> m_seen;
};
