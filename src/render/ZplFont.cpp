// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ZplFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Fonts are laid out at this pixel size and scaled to their dots, so that every size has the
// same shapes and no hinting of its own.
constexpr int ReferencePixels = 256;

struct Matrix {
    char name;
    int height; // dots, descenders included
    int width;
    int gap; // between characters
};

// The resident bitmap fonts at 8 dots/mm, as the ZPL guide's font matrix table lists them: the
// matrix in dots, and the gap that makes up its character size (with the space to the next one).
constexpr std::array<Matrix, 8> Matrices = {{{'A', 9, 5, 1},
                                             {'B', 11, 7, 2},
                                             {'C', 18, 10, 2},
                                             {'D', 18, 10, 2},
                                             {'E', 28, 15, 5},
                                             {'F', 26, 13, 3},
                                             {'G', 60, 40, 8},
                                             {'H', 21, 13, 6}}};

constexpr auto ScalableFontFile = "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Bold.otf";
constexpr auto MonospacedFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

QFont loaded(const char* path, const QString& family) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QFont font(families.value(0, family));
    font.setPixelSize(ReferencePixels);
    font.setBold(true);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

const QFont& scalableFont() {
    static const QFont font = loaded(ScalableFontFile, QStringLiteral("Nimbus Sans Narrow"));
    return font;
}

const QFont& monospacedFont() {
    static const QFont font = loaded(MonospacedFontFile, QStringLiteral("DejaVu Sans Mono"));
    return font;
}

} // namespace

QList<ZplFont::File> ZplFont::files() {
    return {{QString::fromLatin1(ScalableFontFile), QStringLiteral("fonts-urw-base35")},
            {QString::fromLatin1(MonospacedFontFile), QStringLiteral("fonts-dejavu-core")}};
}

QString ZplFont::missingFile(const QList<File>& files) {
    for (const File& file : files) {
        if (!QFile::exists(file.path))
            return QStringLiteral("The font %1 is missing; install the package %2.")
                .arg(file.path, file.package);
    }
    return {};
}

std::optional<ZplFont> ZplFont::choose(const FontChoice& choice) {
    ZplFont f;
    if (choice.name == '0') {
        // The printer sets the baseline 3/4 down the character cell of h dots, and its capitals
        // fill the cell above it. Width w stretches the glyphs by w/h from their own shapes (w = h
        // prints them as designed); one of the two given sets the other.
        f.m_font = scalableFont();
        const QFontMetricsF metrics(f.m_font);
        const int h = choice.height > 0 ? choice.height : choice.width > 0 ? choice.width : 9;
        const int w = choice.width > 0 ? choice.width : h;
        f.m_lineHeight = h;
        f.m_baseline = 0.75 * h;
        f.m_scaleY = f.m_baseline / metrics.tightBoundingRect(QStringLiteral("H")).height();
        f.m_scaleX = f.m_scaleY * double(w) / double(h);
        return f;
    }
    const auto* matrix = std::find_if(Matrices.begin(), Matrices.end(),
                                      [&](const Matrix& m) { return m.name == choice.name; });
    if (matrix == Matrices.end())
        return std::nullopt;
    // Whole magnifications, 1 to 10; one side given sets the other.
    int high = std::clamp(choice.height / matrix->height, 0, 10);
    int wide = std::clamp(choice.width / matrix->width, 0, 10);
    if (high == 0)
        high = wide > 0 ? wide : 1;
    if (wide == 0)
        wide = choice.height > 0 ? high : 1;
    // A matrix is drawn to its cell, as the printer's bitmaps are: the widest capitals fill the
    // matrix width and the gap follows them; capitals reach the cell's top and stand on the
    // baseline 3/4 down, leaving the rest of the cell to descenders.
    f.m_font = monospacedFont();
    const QFontMetricsF metrics(f.m_font);
    QRectF capital = metrics.tightBoundingRect(QStringLiteral("H"));
    for (const QChar letter : QStringLiteral("AMW"))
        capital |= metrics.tightBoundingRect(letter);
    f.m_lineHeight = matrix->height * high;
    f.m_advance = (matrix->width + matrix->gap) * wide;
    f.m_baseline = 0.75 * f.m_lineHeight;
    f.m_scaleY = f.m_baseline / capital.height();
    f.m_scaleX = double(matrix->width * wide) / capital.width();
    f.m_font.setLetterSpacing(QFont::AbsoluteSpacing,
                              f.m_advance / f.m_scaleX -
                                  metrics.horizontalAdvance(QLatin1Char('M')));
    f.m_left = -capital.left();
    return f;
}

double ZplFont::width(const QString& text) const {
    if (m_advance > 0)
        return m_advance * double(text.size());
    return QFontMetricsF(m_font).horizontalAdvance(text) * m_scaleX;
}

void ZplFont::draw(QPainter& painter, double x, double baseline, const QString& text) const {
    painter.save();
    painter.translate(x, baseline);
    painter.scale(m_scaleX, m_scaleY);
    painter.setFont(m_font);
    painter.drawText(QPointF(m_left, 0), text);
    painter.restore();
}
