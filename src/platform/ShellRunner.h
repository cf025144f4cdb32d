// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace MainModule {

// Runs one command line with /bin/sh and waits for it (standard error is merged into the
// output). Exit status 0 returns the output. Any other status shows the alert
// "Error: <status>\r\r<output>" and returns an empty text. A command that outlives the time
// limit is killed and reported the same way, so a wedged tool cannot freeze the application.
QString doShell(const QString& command);
// The same, also telling whether the command succeeded (a successful command may print nothing).
QString doShell(const QString& command, bool* succeeded);

// The limit above, in milliseconds; tests shorten it.
void setShellTimeout(int milliseconds);

} // namespace MainModule
