// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The words of the lpr commands that hand a file to CUPS.
namespace LprCommand {

// "lpr -P QUEUE -l PATH": the bytes go to the printer unfiltered.
QStringList raw(const QString& queue, const QString& path);
// "lpr -P QUEUE PATH -o fit-to-page", plus "-o media=KEYWORD" when a label size is given.
QStringList pdf(const QString& queue, const QString& path, const QString& mediaKeyword);

} // namespace LprCommand
