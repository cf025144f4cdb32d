// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SupportFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace SupportFolder {
QString defaultPath() {
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("Quillmere"));
    QDir().mkpath(folder);
    return folder;
}
} // namespace SupportFolder
