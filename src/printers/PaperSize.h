// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

// One label size of a printer, from its PPD. Width and height in inches, fractions kept.
class PaperSize {
public:
    PaperSize(QString name, QString keyword, double widthInches, double heightInches)
        : m_name(std::move(name)), m_keyword(std::move(keyword)), m_width(widthInches),
          m_height(heightInches) {}

    // Display name, e.g. "4.00x6.00".
    QString name() const { return m_name; }
    // PPD keyword, e.g. "w288h432": the media CUPS is asked for.
    QString keyword() const { return m_keyword; }
    double widthInches() const { return m_width; }
    double heightInches() const { return m_height; }

private:
    QString m_name;
    QString m_keyword;
    double m_width;
    double m_height;
};

using PaperSizeRef = std::shared_ptr<const PaperSize>;
