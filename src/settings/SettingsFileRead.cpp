// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsFileRead.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SettingsFileRead SettingsFileRead::from(const QString& path) {
    SettingsFileRead result;
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: opening a named pipe waits for a writer otherwise. What was opened is checked
    // before a byte is read, so a link to a device is refused as the device would be.
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            result.status = Status::Missing;
        } else {
            result.status = errno == ENXIO ? Status::NotAFile : Status::Failed;
            result.error = lastError();
        }
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        result.status = Status::Failed;
        result.error = lastError();
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = Status::NotAFile;
        return result;
    }
    if (info.st_size > MaxBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    // One byte beyond the limit tells a file that grew since fstat.
    QByteArray content(MaxBytes + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < content.size()) {
        const ssize_t got =
            ::read(fd.get(), content.data() + filled, size_t(content.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.status = Status::Failed;
            result.error = lastError();
            return result;
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > MaxBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    content.truncate(filled);
    content.squeeze();
    result.status = Status::Read;
    result.content = std::move(content);
    return result;
}
