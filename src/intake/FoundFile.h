// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A printable file found for a dispatch.
class FoundFile {
public:
    explicit FoundFile(QString path, QString detectedLanguage = QString())
        : m_path(std::move(path)), m_detected(std::move(detectedLanguage)) {}

    QString path() const { return m_path; }
    // The language found by content ("ZPL", "TSPL", "DPL", "PDF"); empty when the extension
    // decides.
    QString detectedLanguage() const { return m_detected; }
    // The detected language when there is one, otherwise the extension in upper case.
    QString language() const;

    bool operator==(const FoundFile&) const = default;

private:
    QString m_path;
    QString m_detected;
};
