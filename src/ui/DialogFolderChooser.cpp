// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DialogFolderChooser.h"

#include <QFileDialog>

QString DialogFolderChooser::chooseFolder(QWidget* parent, const QString& prompt,
                                          const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, prompt, startFolder);
}
