// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PrinterInfo.h"

PrinterInfo::PrinterInfo(QString queueName, QString description, QString resolution,
                         bool labelDriver, std::optional<QString> ppdPath)
    : m_queueName(std::move(queueName)), m_description(std::move(description)),
      m_resolution(std::move(resolution)), m_labelDriver(labelDriver),
      m_ppdPath(std::move(ppdPath)) {}

int PrinterInfo::dotsPerInch() const {
    int dpi = 0;
    for (QChar c : m_resolution) {
        if (!c.isDigit() || c.unicode() > '9' || dpi > 100000)
            break;
        dpi = dpi * 10 + (c.unicode() - '0');
    }
    return dpi;
}
