// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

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
    bool graphicField(const ZplToken& token);
    bool downloadGraphic(const ZplToken& token);
    bool resample(char form, const char* data, const char* dataEnd, qint64 totalBytes,
                  qint64 rowBytes, QByteArray& image, qint64& newTotal, qint64& newRowBytes);

    QByteArray m_out;
    double m_factor;
    double m_fromDotsPerMm;
    double m_toDotsPerMm;
    double m_moduleFrom = 2; // ^BY module width, source dots
    double m_moduleTo = 2;   // the same, as written for the target
    char m_defaultFont = 'A';
    qint64 m_imageBudget = 0; // bytes of graphics left to decode and write
};
