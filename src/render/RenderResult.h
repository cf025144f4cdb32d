// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

// The pictures of a label program, one per label, in dots (Format_Grayscale8, black on white),
// and the commands that were not drawn, with how often each occurred. A program that cannot be
// drawn safely gives an error and no pictures.
struct RenderResult {
    QList<QImage> labels;
    QMap<QString, int> skipped;
    QString error;

    bool ok() const { return error.isEmpty(); }
};
