// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// Asks the user for a folder. The panes take one, so tests can answer in place of a dialog.
class FolderChooser {
public:
    FolderChooser() = default;
    virtual ~FolderChooser() = default;
    FolderChooser(const FolderChooser&) = delete;
    FolderChooser& operator=(const FolderChooser&) = delete;

    // The chosen folder's path, or empty when the user cancelled. The chooser opens showing
    // `startFolder`.
    virtual QString chooseFolder(QWidget* parent, const QString& prompt,
                                 const QString& startFolder) = 0;
};
