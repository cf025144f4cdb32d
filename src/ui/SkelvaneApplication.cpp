// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SkelvaneApplication.h"

#include <cstdlib>

SkelvaneApplication::SkelvaneApplication(int& argc, char** argv, LastResort lastResort)
    : QApplication(argc, argv), m_lastResort(lastResort) {}

bool SkelvaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        m_lastResort(std::current_exception());
        std::abort();
    }
}
