// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Rewrites of ZPL label programs before they go to the printer. Both work on the file's bytes:
// whatever is not rewritten reaches the printer exactly as it was in the file.
namespace ZPLModule {

// Translates a label program made for `fromDpi` dots per inch so that it prints at the same size
// at `toDpi`: the dot-valued parameters of the known commands are scaled, the bitmap fonts U, Q
// and T become the scalable font 0 with explicit sizes, and 2-D bar code magnifications are set
// for the target. Matched commands come out with upper-case names and a trimmed first parameter;
// every other byte passes through. A resolution that is not a positive number of at most 100000
// leaves the text unchanged. One pass, linear in the text.
QByteArray Scale(const QByteArray& zpl, qint64 fromDpi, qint64 toDpi);
// The same with FromDPI and ToDPI of the settings.
QByteArray Scale(const QByteArray& zpl);

// Sets the first ^PW to dpi x width and the first ^LL to dpi x height (whole inches, each on a
// line of its own). Later ^PW/^LL stay; a text without them is returned unchanged.
QByteArray SetSize(const QByteArray& zpl, qint64 dpi, qint64 widthInches, qint64 heightInches);
// The same for the batch's printer and label size; unchanged when either is not selected.
QByteArray SetSize(const QByteArray& zpl);

} // namespace ZPLModule
