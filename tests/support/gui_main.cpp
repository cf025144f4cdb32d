// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the test binaries that draw with fonts but have no widgets: they never need a
// display, so they run offscreen unless told otherwise.
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
