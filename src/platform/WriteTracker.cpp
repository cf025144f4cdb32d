// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WriteTracker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace {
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
}

bool WriteTracker::takeChanged() {
    if (!isWatching() || m_partial)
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
