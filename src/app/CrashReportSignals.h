// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A crash by signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) leaves a short report in
// `folder` too, named as CrashReportFolder names reports, so that the next start tells about it:
// the signal, the version and the call stack. Then the program ends as the signal would have
// ended it. The handler makes only async-signal-safe calls; all it needs is prepared here.
namespace CrashReportSignals {

void install(const QString& folder);

} // namespace CrashReportSignals
