// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QSocketNotifier;

// Follows a folder tree with inotify: which files a local process is still writing (created or
// modified, and not yet closed after writing), and whether anything in the tree changed since the
// last look. Writers that inotify cannot see, such as other machines on a network share, are not
// reported: callers keep their own stability check for those.
class WriteTracker final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WriteTracker)
public:
    explicit WriteTracker(QObject* parent = nullptr);
    ~WriteTracker() override;

    // Follows `folder` and every folder below it (new ones too). False when inotify cannot watch
    // it; the tracker then reports nothing.
    bool watch(const QString& folder);
    void unwatch();
    bool isWatching() const { return m_fd >= 0 && !m_folder.isEmpty(); }
    QString folder() const { return m_folder; }

    // Whether a process has the file open for writing, as far as the events tell.
    bool isBeingWritten(const QString& path) const { return m_writing.contains(path); }
    // Whether anything changed in the tree since the previous call. Always true while not
    // watching, for a tree followed only in part, and on network shares and FUSE mounts, whose
    // other writers inotify cannot hear, so that callers then look for themselves.
    bool takeChanged();

    // Folders followed at most; a tree beyond this is followed only in part (and reported as
    // always changed).
    static constexpr int MaxFolders = 8192;

Q_SIGNALS:
    void changed();

private:
    void addTree(const QString& folder);
    void addFolder(const QString& folder);
    void readEvents();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QString m_folder;
    QHash<int, QString> m_folders; // watch descriptor to folder path
    QSet<QString> m_writing;
    bool m_changed = true;
    bool m_partial = false;
    bool m_shared = false;
};
