// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

struct RenderOptions;

// The labels of a program as PNG files (one per label, in the printer's dots), the commands
// that were not drawn, and why nothing could be drawn. Needs nothing of Qt's Gui, so that the
// services that hand the pictures on stay without it.
struct LabelPictures {
    QList<QByteArray> pngs;
    QStringList skipped; // each command once, in alphabetical order
    QString error;
};

// What draws a program for a preview (ZplPreview::draw, or a stand-in).
using LabelDrawer = std::function<LabelPictures(const QByteArray&, const RenderOptions&)>;
