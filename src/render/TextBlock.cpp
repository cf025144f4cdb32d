// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/TextBlock.h"

#include "render/ZplFont.h"

#include <QStringList>

#include <algorithm>

TextBlock::TextBlock(const QString& text, const ZplFont& font, const FieldBlock& block) {
    QString plain = text;
    plain.replace(QLatin1String("\\&"), QLatin1String("\n"));
    plain.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    const double space = font.width(QStringLiteral(" "));
    const auto limit = [&] {
        const double indent = m_lines.isEmpty() ? 0 : block.indent;
        // A block of width 0 does not wrap.
        return block.width > 0 ? double(block.width) - indent : 1e12;
    };
    const QStringList paragraphs = plain.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<QString> line;
        double used = 0;
        for (QString word : words) {
            while (!word.isEmpty()) {
                const double w = font.width(word);
                const double needed = line.isEmpty() ? w : used + space + w;
                if (needed <= limit()) {
                    line.append(word);
                    used = needed;
                    break;
                }
                if (!line.isEmpty()) {
                    place(line, false, font, block);
                    line.clear();
                    used = 0;
                    continue;
                }
                // Alone and still too wide: as much of it as fits, at least one character,
                // found by halving so that a long word costs n log n, not n squared.
                qsizetype fits = 1;
                qsizetype tooMany = word.size();
                while (tooMany - fits > 1) {
                    const qsizetype middle = fits + (tooMany - fits) / 2;
                    if (font.width(word.left(middle)) <= limit())
                        fits = middle;
                    else
                        tooMany = middle;
                }
                place({word.left(fits)}, false, font, block);
                word = word.mid(fits);
            }
        }
        place(line, true, font, block);
    }
}

void TextBlock::place(QList<QString> words, bool last, const ZplFont& font,
                      const FieldBlock& block) {
    const double indent = m_lines.isEmpty() ? 0 : block.indent;
    const double width = block.width > 0 ? double(block.width) - indent : 0;
    const double space = font.width(QStringLiteral(" "));
    double used = 0;
    for (const QString& w : words)
        used += font.width(w);
    const double gaps = double(std::max<qsizetype>(words.size() - 1, 0));
    double gap = space;
    double x = indent;
    const double spare = width - used - gaps * space;
    if (block.justification == 'C')
        x += std::max(0.0, spare / 2);
    else if (block.justification == 'R')
        x += std::max(0.0, spare);
    else if (block.justification == 'J' && !last && gaps > 0 && spare > 0)
        gap += spare / gaps;
    Line line;
    line.row = std::min<int>(int(m_lines.size()), block.lines - 1);
    line.overflow = m_lines.size() >= block.lines;
    for (const QString& w : words) {
        line.words.append(Word{w, x});
        x += font.width(w) + gap;
    }
    m_lines.append(line);
}
