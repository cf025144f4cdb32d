// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/WatchedFileCheck.h"

#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/FileNames.h"
#include "platform/WriteTracker.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

WatchedFileCheck::WatchedFileCheck(const WriteTracker& writes, Alerts& alerts, const Clock& clock)
    : m_writes(writes), m_alerts(alerts), m_clock(clock) {}

// A folder that does not exist gives an empty canonical path, and then every link counts as
// outside. m_seen restarts so that endLook() can prune what was told.
void WatchedFileCheck::beginLook(const QString& folder) {
    m_folder = QDir(folder).canonicalPath();
    m_thisLook.clear();
    m_seen.clear();
    // Files Qt cannot name never reach isReady(); the user hears of them instead of silence.
    for (const QByteArray& path : FileNames::undecodable(folder)) {
        const QString shown = FileNames::displayName(path);
        tellOnce(shown, QStringLiteral("The file \"") + QFileInfo(shown).fileName() +
                            QStringLiteral("\" in the watched folder is not printed: its name is "
                                           "not valid UTF-8. Please rename it."));
    }
}

// The trailing slash keeps "/drop2/a" from counting as inside "/drop".
bool WatchedFileCheck::isInsideFolder(const QString& canonicalPath) const {
    return !m_folder.isEmpty() && canonicalPath.startsWith(m_folder + QLatin1Char('/'));
}

// The path is marked seen on every look, even when already told, so endLook() keeps it in m_told
// and the alert is not shown again.
void WatchedFileCheck::tellOnce(const QString& path, const QString& text) {
    m_seen.insert(path);
    if (m_told.contains(path))
        return;
    m_told.insert(path);
    m_alerts.show(text);
}

// Checks in order: link target, readable identity, open writer, hold, change since the last look,
// age. Only a file passing all of them is ready.
bool WatchedFileCheck::isReady(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (info.isSymLink() && !isInsideFolder(canonical)) {
        // A link in a shared drop folder must not make us print a file from anywhere.
        tellOnce(path, QStringLiteral("The link \"") + info.fileName() +
                           QStringLiteral("\" in the watched folder points outside it and is "
                                          "not printed."));
        return false;
    }
    const auto now = FileIdentity::of(path);
    if (!now)
        return false;
    m_thisLook.insert(path, *now);
    if (m_writes.isBeingWritten(canonical.isEmpty() ? path : canonical))
        return false;
    const auto held = m_held.constFind(path);
    if (held != m_held.cend()) {
        // An unchanged held file stays held; any change lifts the hold.
        if (*held == *now)
            return false;
        m_held.erase(held);
    }
    const auto before = m_lastLook.constFind(path);
    // A file seen for the first time passes this check. One whose identity differs from the
    // previous look waits at least one more look.
    if (before != m_lastLook.cend() && *before != *now)
        return false;
    // modifiedNs is converted to milliseconds. For example, a file modified 400 ms ago waits. A
    // time more than a second in the future, from clock skew, counts as ready.
    const qint64 ageMs = m_clock.now().toMSecsSinceEpoch() - now->modifiedNs / 1'000'000;
    return ageMs >= 1000 || ageMs < -1000;
}

void WatchedFileCheck::hold(const QString& path) {
    if (const auto identity = FileIdentity::of(path))
        m_held.insert(path, *identity);
}

void WatchedFileCheck::decline(const QString& path) {
    if (const auto identity = FileIdentity::of(path)) {
        // Seen in this look, or its end would forget the hold.
        m_thisLook.insert(path, *identity);
        m_held.insert(path, *identity);
    }
}

// Holds on paths absent from this look are dropped, so a new file later at the same path is not
// held.
void WatchedFileCheck::endLook() {
    m_lastLook = std::move(m_thisLook);
    m_thisLook.clear();
    m_held.removeIf([this](const auto& entry) { return !m_lastLook.contains(entry.key()); });
    // A link or name told about and gone since may be told about again when it comes back.
    m_told.removeIf([this](const QString& path) { return !m_seen.contains(path); });
}

// True when some file of the last look is not held. Such a file was skipped only for settling,
// being written or changing.
bool WatchedFileCheck::hasWaiting() const {
    return std::any_of(m_lastLook.keyBegin(), m_lastLook.keyEnd(),
                       [this](const QString& path) { return !m_held.contains(path); });
}
