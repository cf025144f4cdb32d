// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Reading the output of the CUPS command-line tools that discovery runs.
namespace Cups {

// The 16-character text that every PPD of the Quillmere label driver carries as an option
// keyword, so that it shows in `lpoptions -p QUEUE -l`.
inline constexpr char16_t DriverMarker[] = u"QuillmereLabelV1";

// Queue name of one "lpstat -v" line (empty for lines to skip).
QString queueName(const QString& lpstatLine);
// The printer-info description of "lpoptions -p QUEUE" output.
QString description(const QString& lpoptionsOutput);
// The marked default of the Resolution option in "lpoptions -p QUEUE -l" output.
QString resolution(const QString& optionListing);
// Whether the listing names the driver marker; a " - Labeller" description never counts.
bool hasDriverMarker(const QString& optionListing, const QString& description);

} // namespace Cups
