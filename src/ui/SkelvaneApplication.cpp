// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SkelvaneApplication.h"

#include "app/CrashReport.h"

SkelvaneApplication::SkelvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool SkelvaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        CrashReport::endAfter(std::current_exception());
    }
}
