// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/JobParameters.h"

#include <QString>

namespace LinkParser {

// The job parameters of a skvln:// link: percent-decoded, split at "&" into key=value pieces
// (keys in lower case, a later piece replacing an earlier one), the url value taken whole up to
// the first "&printer=", "&notify=" or "&sender=" so that it keeps its own query, and every key
// other than url, file, printer, notify and sender dropped.
JobParameters parse(const QString& link);

// "'/tmp/a\\ b.zpl'" gives "/tmp/a b.zpl": one pair of enclosing single quotes removed, then a
// backslash makes the next character literal.
QString readShellPath(const QString& text);

// The address as a job fetches it, from the decoded url value of parse(): a lost colon after http
// or https put back ("https//host/..." gives "https://host/..."), every other character as it is.
QString repairAddress(const QString& url);

} // namespace LinkParser
