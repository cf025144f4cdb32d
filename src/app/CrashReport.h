// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>

// The crash report of an unhandled error: built from the error and the machine, posted as a form
// to the crash-report address the build names, or kept in the support folder when it names none.
namespace CrashReport {

// The address of the build (the SKELVANE_CRASH_REPORT_URL option), empty by default: a report
// carries the machine's description and the call stack, and goes only where its builder says.
inline constexpr char BuildAddress[] = SKELVANE_CRASH_REPORT_URL;
// Where reports go; empty when they are kept on disk. Test builds may set it, also to nothing, with
// the environment variable SKELVANE_CRASH_REPORT_URL (see TestHooks).
QUrl endpoint();

inline constexpr int SendTimeoutMs = 30000;

// The error's full type name and its call stack (the stack where the program's own errors were
// raised; for others, where the error was caught).
QString typeName(std::exception_ptr error);
QStringList stack(std::exception_ptr error);

// What the machine is: the output of "uname -a" and "lscpu", or "Linux: Error Getting Details".
QString machineDescription();

// Type name, empty line, stack frames, empty line, machine description, final line end.
QString details(const QString& typeName, const QStringList& stack, const QString& machine);
// "App: NAME", "Version: VERSION", empty line, kind, empty line, then the details.
QString plainReport(const QString& appName, const QString& version, const QString& kind,
                    const QString& details);
// reportPlain=PLAIN&report=<html><body>PLAIN with <br> line ends</body></html>, form-encoded.
QByteArray formBody(const QString& plainReport);

// Posts `body` as a form, waiting for the answer's status line (or the time-out) in place,
// without running the event loop: after an unhandled error nothing else may run. Returns the
// HTTP status, 0 when there was none.
int postForm(const QUrl& url, const QByteArray& body, int timeoutMs);

// The kind name of an error ("NilObjectException", ...), empty when none fits.
QString kindOf(std::exception_ptr error);
// Builds the report of `error` and sends it; false (the application must end) when there was an
// error, true when there was none.
bool report(std::exception_ptr error);
// Posts the report to the crash-report address and waits for the answer (30 seconds at most);
// without an address, writes it to "crash-reports/" in the support folder for the next start to
// tell.
void send(const QString& kind, const QString& details);

// The last resort: reports `error` and ends the process with a failure status.
[[noreturn]] void endAfter(std::exception_ptr error);

// Routes errors that escape everything else (std::terminate) to endAfter.
void installTerminateHandler();

} // namespace CrashReport
