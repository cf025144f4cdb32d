// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

#include <exception>

// The application whose event delivery is the last resort for errors: whatever an event handler
// lets escape goes to `lastResort`, which reports it and ends the program.
class SkelvaneApplication final : public QApplication {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkelvaneApplication)
public:
    using LastResort = void (*)(std::exception_ptr error);

    SkelvaneApplication(int& argc, char** argv, LastResort lastResort);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    LastResort m_lastResort;
};
