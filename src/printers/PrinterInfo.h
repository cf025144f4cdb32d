// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>
#include <optional>

// One CUPS queue as discovery found it. Records never change once made and are shared: the
// printer of a running batch stays valid when the catalog is reloaded.
class PrinterInfo {
public:
    PrinterInfo(QString queueName, QString description, QString resolution, bool labelDriver,
                std::optional<QString> ppdPath);

    // The CUPS queue name.
    QString queueName() const { return m_queueName; }
    // The queue's description (printer-info): the name users see and settings store.
    QString description() const { return m_description; }
    // The default resolution choice, e.g. "203dpi".
    QString resolution() const { return m_resolution; }
    // Whether the queue runs on the Quillmere label driver.
    bool hasLabelDriver() const { return m_labelDriver; }
    const std::optional<QString>& ppdPath() const { return m_ppdPath; }

    // Dots per inch read from the start of the resolution (0 when it has no number).
    int dotsPerInch() const;

private:
    QString m_queueName;
    QString m_description;
    QString m_resolution;
    bool m_labelDriver;
    std::optional<QString> m_ppdPath;
};

using PrinterRef = std::shared_ptr<const PrinterInfo>;
