// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/FieldState.h"

#include <QList>
#include <QString>

class ZplFont;

// ^FB: text broken into lines at spaces (and at "\&"), each no wider than the block (less the
// hanging indent after the first line), placed by the block's justification. A word wider than
// a line is broken where it must be. Lines past the block's count print over its last line.
class TextBlock final {
public:
    struct Word {
        QString text;
        double x = 0; // from the block's left
    };
    struct Line {
        QList<Word> words;
        int row = 0;           // which of the block's lines it prints on
        bool overflow = false; // past the block's last line
    };

    TextBlock(const QString& text, const ZplFont& font, const FieldBlock& block);

    const QList<Line>& lines() const { return m_lines; }

private:
    void place(QList<QString> words, bool last, const ZplFont& font, const FieldBlock& block);

    QList<Line> m_lines;
};
