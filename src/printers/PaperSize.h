// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

// One label size of a printer, from its PPD. Width and Height are whole inches (truncated).
struct PaperSize {
    PaperSize(QString name, QString internalName, qint64 width, qint64 height)
        : Width(double(width)), Height(double(height)), Name(std::move(name)),
          InternalName(std::move(internalName)) {}

    double Width;
    double Height;
    QString Name;         // display name, e.g. "4.00x6.00"
    QString InternalName; // PPD keyword, e.g. "w288h432"
};

using PaperSizeRef = std::shared_ptr<const PaperSize>;
