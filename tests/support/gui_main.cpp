// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the test binaries that draw with fonts but have no widgets.
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
