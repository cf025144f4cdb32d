// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace SupportFolder {
// The user's data folder + "/Quillmere", created when missing: the settings file and spool.zpl
// live here.
QString defaultPath();
} // namespace SupportFolder
