// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/FolderChooser.h"

// The folder chooser of the desktop: a modal QFileDialog over the settings window.
class DialogFolderChooser final : public FolderChooser {
public:
    QString chooseFolder(QWidget* parent, const QString& prompt,
                         const QString& startFolder) override;
};
