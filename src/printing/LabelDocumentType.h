// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// A document type the desktop entry registers: its name, file name extensions and MIME type.
struct LabelDocumentType {
    QString name;
    QStringList extensions;
    QString mimeType;
};
