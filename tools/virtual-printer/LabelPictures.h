// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Draws the ZPL jobs a virtual printer keeps as pictures beside their files, at the printer's
// density: "NAME.png" beside "NAME.prn" for one label, "NAME-1.png", "NAME-2.png", … for
// several. Each picture is written whole or not at all, and nothing here touches the job's file.
class LabelPictures final {
public:
    // Drawing stops once the pictures of a job together pass `maxTotalDots`: a short job of many
    // huge labels would keep the printer drawing and its folder filling for long.
    explicit LabelPictures(int dotsPerMm, qint64 maxTotalDots = 256'000'000)
        : m_dotsPerMm(dotsPerMm), m_maxTotalDots(maxTotalDots) {}

    struct Outcome {
        QStringList files; // the pictures written
        QString error;     // why a ZPL job has no (or not every) picture
    };
    // Nothing for a job in another language.
    Outcome write(const QByteArray& job, const QString& jobPath) const;

    // The density in dots per mm for a resolution in dots per inch: 8, 12 or 24; 0 for others.
    static int dotsPerMm(int dotsPerInch);

private:
    int m_dotsPerMm;
    qint64 m_maxTotalDots;
};
