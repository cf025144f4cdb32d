// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>
#include <optional>

// One CUPS queue as discovery found it. Records are shared: the printer of a running batch stays
// valid when the table is rebuilt.
struct QuillmerePrinter {
    QString ExternalName; // the queue's description (printer-info); the key users see
    QString InternalName; // the CUPS queue name
    bool QuillmereDriver = false;
    std::optional<QString> PPDFile;
    QString Resolution; // default resolution choice, e.g. "203dpi"

    // Dots per inch read from the start of Resolution (0 when it has no number).
    int dotsPerInch() const;
};

using PrinterRef = std::shared_ptr<const QuillmerePrinter>;
