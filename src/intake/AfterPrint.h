// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/PrintOrigin.h"
#include "platform/FileIdentity.h"

#include <QString>

class Alerts;
class Clock;
class SettingsStore;

// What becomes of a printed file: a watched file is deleted or moved, a remote job's download is
// deleted, and dropped files are moved or deleted only when "movDelDropped" is on. A file that
// changed since it was printed is new work and stays. A link names its file, and links come from
// web pages: a remote job's file is removed only when it lies in the temporary or the download
// folder, where our downloads and a browser's go. A station job's file is the station's own copy
// and is removed once printed, only from the station's spool folder.
class AfterPrint {
public:
    // What became of the file: the end-of-batch notification tells it.
    struct Fate {
        enum class Kind { Kept, Moved, Deleted };
        Kind kind = Kind::Kept;
        QString folder; // where a moved file went
    };

    AfterPrint(const SettingsStore& settings, Alerts& alerts, const Clock& clock);

    // `printed`: the file's identity when it was handed to CUPS.
    Fate apply(PrintOrigin origin, const QString& path, const FileIdentity& printed);

    // Deletes the file ("watchDelMove" 0) or moves it into "watchMoveLocation" by copy and
    // delete. A file that cannot be copied stays where it is and the user is told.
    Fate moveOrDelete(const QString& path);

    // Whether `path` lies in the temporary or the download folder, links and ".." resolved.
    static bool isDisposable(const QString& path);

    // Where station jobs are spooled; empty: no file is a station job's.
    void setStationFolder(const QString& folder) { m_stationFolder = folder; }
    const QString& stationFolder() const { return m_stationFolder; }
    // Whether `path` lies in `folder` itself, links and ".." resolved.
    static bool liesIn(const QString& path, const QString& folder);

private:
    // Deletes the file; kept when it is still there.
    static Fate removed(const QString& path);
    void tellKept(const QString& path, const QString& why);

    const SettingsStore& m_settings;
    Alerts& m_alerts;
    const Clock& m_clock;
    QString m_stationFolder;
};
