// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

// The application whose event delivery is the last resort for errors: whatever an event handler
// lets escape is reported (CrashReport) and ends the program.
class SkelvaneApplication final : public QApplication {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkelvaneApplication)
public:
    SkelvaneApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
