// SPDX-License-Identifier: GPL-3.0-or-later
// The one main of every test binary: a QApplication (offscreen when there is no display) and
// a recording alert sink installed for the whole run.
#include "support/RecordingAlerts.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    RecordingAlerts::install();
    return RUN_ALL_TESTS();
}
