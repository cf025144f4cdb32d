// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Zpl {

// Sets the first ^PW to dpi x width and the first ^LL to dpi x height (whole inches, each on a
// line of its own). Later ^PW/^LL stay; a text without them is returned unchanged. Whatever is
// not rewritten reaches the printer exactly as it was in the file.
QByteArray setSize(const QByteArray& zpl, qint64 dpi, qint64 widthInches, qint64 heightInches);

} // namespace Zpl
