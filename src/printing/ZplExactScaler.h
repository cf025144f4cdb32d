// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printing/BitmapResampler.h"
#include "printing/ByteWriter.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <vector>

struct ZplToken;

// One run of the exact resolution translation (Zpl::scaleExact) over one label program: walks its
// commands, rewrites the ones that carry dots and copies every other byte. Keeps what the
// commands before set: the bar code module width and the default font.
class ZplExactScaler {
public:
    ZplExactScaler(double fromDotsPerMm, double toDotsPerMm);

    QByteArray run(const QByteArray& zpl);

    enum class Kind : quint8 {
        Keep,
        Position,      // nearest dot
        Size,          // nearest dot, at least one when it was
        Module,        // nearest dot, 1 to 10
        Magnification, // nearest whole number, 1 to 10
        Rows,          // a multiple of the module width: the same height in dots at the target
    };

private:
    void command(const ZplToken& token);
    void parameters(const char* b, const char* e, const Kind* kinds, int count);
    std::optional<qint64> scaled(Kind kind, double value) const;
    void barModule(const char* b, const char* e);
    void font(const char* b, const char* e, char name);
    bool withinOutput(const ZplToken& token, bool (ZplExactScaler::*translate)(const ZplToken&));
    bool graphicField(const ZplToken& token);
    bool downloadGraphic(const ZplToken& token);
    bool resample(char form, const char* data, const char* dataEnd, qint64 totalBytes,
                  qint64 rowBytes);
    void writeImage(char form, const char* data, const char* dataEnd);
    bool repeatGraphic(const char* begin, const char* headEnd, const char* dataEnd);
    void rememberGraphic(const char* begin, const char* headEnd, const char* dataEnd,
                         qsizetype written);

    ByteWriter m_out;
    double m_factor;
    BitmapResampler m_resampler;
    // The last image resampled, and the source it came from (kept for the next one).
    std::vector<uchar> m_source;
    std::vector<uchar> m_image;
    qint64 m_imageRowBytes = 0;
    // The last graphic command up to the end of its data, the length of its head (kept as it
    // is), and what was written for the rest.
    std::vector<char> m_lastGraphic;
    qsizetype m_lastGraphicHead = 0;
    std::vector<char> m_lastTranslation;
    double m_fromDotsPerMm;
    double m_toDotsPerMm;
    double m_moduleFrom = 2; // ^BY module width, source dots
    double m_moduleTo = 2;   // the same, as written for the target
    char m_defaultFont = 'A';
    qint64 m_imageBudget = 0;      // bytes of graphics left to decode and write
    const char* m_input = nullptr; // the text being translated
};
