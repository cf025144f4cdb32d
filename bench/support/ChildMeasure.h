// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>

// Each case of a benchmark runs in a child process of its own, so that its peak memory is its own:
// the program runs itself again with two arguments, and the child prints three numbers.

// The process's peak resident memory so far, in MB.
inline double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Runs this program again as `self first second` and reads the three numbers it prints; nothing
// when the child failed or printed something else.
inline std::optional<std::array<double, 3>> measureInChild(const char* self, const char* first,
                                                           const char* second) {
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/proc/self/exe", self, first, second, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    close(out[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::array<double, 3> numbers{};
    if (std::sscanf(text.c_str(), "%lf %lf %lf", &numbers[0], &numbers[1], &numbers[2]) != 3)
        return std::nullopt;
    return numbers;
}
