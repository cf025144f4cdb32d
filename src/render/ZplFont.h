// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/FontChoice.h"

#include <QFont>
#include <QList>
#include <QString>

#include <optional>

class QPainter;

// A printer font at its size in dots. Font 0 is scalable and proportional: a narrow bold
// Helvetica-like sans (Nimbus Sans Narrow Bold, from fonts-urw-base35, as the printer's CG
// Triumvirate Bold Condensed) stretched to the height and width asked for. The bitmap fonts A-H
// are monospaced cells of the printer's matrix sizes, magnified by whole numbers; a monospaced
// font (DejaVu Sans Mono Bold, fonts-dejavu-core) is fitted to the cell.
class ZplFont final {
public:
    // nullopt for a font the renderer does not have (downloaded ones, P-Z, 1-9).
    static std::optional<ZplFont> choose(const FontChoice& choice);

    // The font files the renderer draws with, each with the Debian package that holds it.
    struct File {
        QString path;
        QString package;
    };
    static QList<File> files();
    // Why labels cannot be drawn when one of `files` is not there (without it, text would come
    // out in whatever font the system offers); empty when each is.
    static QString missingFile(const QList<File>& files);

    double lineHeight() const { return m_lineHeight; }
    double baseline() const { return m_baseline; } // from the line's top
    double width(const QString& text) const;
    // `text` with its baseline's left end at (x, baseline).
    void draw(QPainter& painter, double x, double baseline, const QString& text) const;

private:
    ZplFont() = default;

    QFont m_font;
    double m_scaleX = 1;
    double m_scaleY = 1;
    double m_lineHeight = 0;
    double m_baseline = 0;
    double m_advance = 0; // a bitmap font's cell, 0 for the proportional font
    double m_left = 0;    // where a bitmap font's glyphs start, in the font's own units
};
