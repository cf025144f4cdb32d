// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WriteTracker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace {

// File systems whose files other machines change without inotify hearing of it: network shares
// and FUSE mounts (sshfs, for one).
bool isSharedFileSystem(const QString& folder) {
    struct statfs info {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return true;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x5346414FUL: // AFS
    case 0x73757245UL: // Coda
    case 0x47504653UL: // GPFS
    case 0x0BD00BD0UL: // Lustre
        return true;
    default:
        return false;
    }
}

constexpr uint32_t kFolderEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO |
                                   IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ATTRIB | IN_ONLYDIR;
} // namespace

WriteTracker::WriteTracker(QObject* parent) : QObject(parent) {}

WriteTracker::~WriteTracker() {
    unwatch();
}

bool WriteTracker::watch(const QString& folder) {
    unwatch();
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    const QString canonical = QDir(folder).canonicalPath();
    m_folder = canonical.isEmpty() ? folder : canonical;
    addFolder(m_folder);
    if (m_folders.isEmpty()) {
        unwatch();
        return false;
    }
    addTree(m_folder);
    m_shared = isSharedFileSystem(m_folder);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WriteTracker::readEvents);
    m_changed = true;
    return true;
}

void WriteTracker::unwatch() {
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd); // drops every watch with it
    m_fd = -1;
    m_folder.clear();
    m_folders.clear();
    m_writing.clear();
    m_changed = true;
    m_partial = false;
    m_shared = false;
}

bool WriteTracker::takeChanged() {
    if (!isWatching() || m_partial || m_shared)
        return true;
    return std::exchange(m_changed, false);
}

void WriteTracker::addTree(const QString& folder) {
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        addFolder(it.next());
}

void WriteTracker::addFolder(const QString& folder) {
    if (m_folders.size() >= MaxFolders) {
        m_partial = true;
        return;
    }
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kFolderEvents);
    if (wd >= 0)
        m_folders.insert(wd, folder);
}

void WriteTracker::readEvents() {
    alignas(struct inotify_event) char buffer[16384];
    while (true) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event)) + event->len;
            m_changed = true;
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: who writes what is no longer known.
                m_writing.clear();
                continue;
            }
            if (event->mask & IN_IGNORED) {
                m_folders.remove(event->wd);
                continue;
            }
            const QString folder = m_folders.value(event->wd);
            if (folder.isEmpty() || event->len == 0)
                continue;
            const QString path =
                folder + QLatin1Char('/') + QFile::decodeName(QByteArray(event->name));
            if (event->mask & IN_ISDIR) {
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    addFolder(path);
                    addTree(path);
                }
                continue;
            }
            if (event->mask & (IN_CREATE | IN_MODIFY))
                m_writing.insert(path);
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE))
                m_writing.remove(path);
        }
    }
    Q_EMIT changed();
}
