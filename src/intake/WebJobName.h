// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The name a label fetched from the web goes by in CUPS, the tray and the notifications: the
// file name at the end of its address, or "label from HOST" when the address names no label
// file. Only ever shown, never a path: the text is made plain (no control or direction
// characters, no folders) and short.
namespace WebJobName {

// Names longer than this are cut in the middle of the name, keeping the extension.
inline constexpr qsizetype MaxLength = 64;

QString ofAddress(const QString& address);
// A label sent inline by a web page of `origin` (its Origin header field; empty when none).
QString ofInlineLabel(const QString& origin);

} // namespace WebJobName
