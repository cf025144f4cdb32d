// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/FoundFile.h"

#include "platform/FileItem.h"

QString FoundFile::language() const {
    return m_detected.isEmpty() ? FileItem(m_path).extension().toUpper() : m_detected;
}
