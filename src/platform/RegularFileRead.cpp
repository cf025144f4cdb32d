// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegularFileRead.h"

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

RegularFileRead RegularFileRead::from(const QString& path, qint64 maxBytes) {
    RegularFileRead result;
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
    if (info.st_size > maxBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    // Room for what fstat saw and one byte more, which tells a file that grew since; a file that
    // did grow gets room up to one byte beyond the limit.
    QByteArray content(qsizetype(info.st_size) + 1, Qt::Uninitialized);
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
        if (filled == content.size() && content.size() <= maxBytes)
            content.resize(qsizetype(maxBytes) + 1);
    }
    if (filled > maxBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    content.truncate(filled);
    content.squeeze();
    result.status = Status::Read;
    result.content = std::move(content);
    return result;
}
