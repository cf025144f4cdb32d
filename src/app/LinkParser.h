// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printing/PrintJob.h"

#include <QString>

namespace UrlScheme {

// The job parameters of a skvln:// link: percent-decoded, split at "&" into key=value pieces
// (keys in lower case, a later piece replacing an earlier one), the url value taken whole up to
// the first "&printer=", "&notify=" or "&sender=" so that it keeps its own query, and every key
// other than url, file, printer, notify and sender dropped.
Printing::JobParameters parseLink(const QString& link);

} // namespace UrlScheme
