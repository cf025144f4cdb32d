// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CrashReportSignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CrashReportSignals {
namespace {

constexpr int Handled[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Prepared at installation: the handler neither allocates nor asks the system for more than it
// must.
char g_folder[4096];
char g_header[512];
long g_utcOffset = 0; // seconds east of UTC at start, for names in local time as other reports
// A stack of its own, so that an overflowed stack can still be reported.
alignas(16) char g_stack[64 * 1024];

// A small text buffer filled without the C library.
struct Text {
    char bytes[4096 + 64];
    int size = 0;

    void add(const char* text) {
        while (*text && size < int(sizeof bytes) - 1)
            bytes[size++] = *text++;
        bytes[size] = '\0';
    }
    void addNumber(long value, int width = 0) {
        char digits[24];
        int count = 0;
        const bool negative = value < 0;
        unsigned long rest =
            negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[count++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest != 0 && count < int(sizeof digits));
        while (count < width && count < int(sizeof digits))
            digits[count++] = '0';
        if (negative)
            add("-");
        char text[2] = {};
        while (count > 0) {
            text[0] = digits[--count];
            add(text);
        }
    }
};

void writeAll(int fd, const char* bytes, long size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= written;
    }
}

const char* nameOf(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (aborted)";
    default:
        return "signal";
    }
}

// "crash-YYYYMMDD-HHMMSS" in local time, from days since 1970 (H. Hinnant's civil_from_days).
void addStem(Text& name) {
    const long now = long(std::time(nullptr)) + g_utcOffset;
    long days = now / 86400;
    long seconds = now % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long monthIndex = (5 * dayOfYear + 2) / 153;
    const long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    name.add("crash-");
    name.addNumber(year, 4);
    name.addNumber(month, 2);
    name.addNumber(day, 2);
    name.add("-");
    name.addNumber(seconds / 3600, 2);
    name.addNumber(seconds / 60 % 60, 2);
    name.addNumber(seconds % 60, 2);
}

// A new report file in the folder ("-N" when the name of this second is taken); -1 on failure.
int createReport(Text& path) {
    ::mkdir(g_folder, 0700);
    struct stat folder {};
    if (::lstat(g_folder, &folder) != 0 || !S_ISDIR(folder.st_mode))
        return -1;
    for (int n = 1; n < 100; ++n) {
        path.size = 0;
        path.add(g_folder);
        path.add("/");
        addStem(path);
        if (n > 1) {
            path.add("-");
            path.addNumber(n);
        }
        path.add(".txt");
        const int fd =
            ::open(path.bytes, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void onSignal(int signal) {
    const int savedErrno = errno;
    Text path;
    const int fd = createReport(path);
    if (fd >= 0) {
        Text report;
        report.add(g_header);
        report.add(nameOf(signal));
        report.add("\n\nSignal ");
        report.addNumber(signal);
        report.add("\n\n");
        writeAll(fd, report.bytes, report.size);
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
        Text notice;
        notice.add("skelvane: crash report saved in ");
        notice.add(path.bytes);
        notice.add("\n");
        writeAll(STDERR_FILENO, notice.bytes, notice.size);
    }
    errno = savedErrno;
    // Ends as the signal ends a program without a handler (a core dump where one is made).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void copyInto(char* to, size_t size, const QByteArray& from) {
    const size_t count = std::min(size - 1, size_t(from.size()));
    std::copy_n(from.constData(), count, to);
    to[count] = '\0';
}

} // namespace

void install(const QString& folder) {
    const QByteArray encoded = QFile::encodeName(folder);
    if (encoded.isEmpty() || encoded.size() >= qsizetype(sizeof g_folder))
        return;
    copyInto(g_folder, sizeof g_folder, encoded);
    const QString app = QCoreApplication::instance()
                            ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                            : QStringLiteral("skelvane");
    copyInto(g_header, sizeof g_header,
             "App: " + app.toUtf8() + "\nVersion: " SKELVANE_VERSION "\n\n");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    g_utcOffset = local.tm_gmtoff;
    // The first call loads what backtrace needs, which the handler must not do.
    void* frames[4];
    ::backtrace(frames, 4);

    stack_t stack{};
    stack.ss_sp = g_stack;
    stack.ss_size = sizeof g_stack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = &onSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : Handled)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : Handled)
        ::sigaction(signal, &action, nullptr);
}

} // namespace CrashReportSignals
