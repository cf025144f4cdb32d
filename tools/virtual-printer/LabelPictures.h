// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Draws the ZPL jobs a virtual printer keeps as pictures beside their files, at the printer's
// density: "NAME.png" beside "NAME.prn" for one label, "NAME-1.png", "NAME-2.png", … for
// several. Each picture is written whole or not at all, and nothing here touches the job's file.
class LabelPictures final {
public:
    explicit LabelPictures(int dotsPerMm) : m_dotsPerMm(dotsPerMm) {}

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
};
