// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrintTarget.h"

#include <QString>

#include <optional>

class Alerts;
class SettingsStore;
class ShellRunner;

// Hands one file to CUPS in its printer language. The printer languages go byte for byte; ZPL is
// first translated to the printer's resolution and forced to the label size when the settings
// ask for it (the changed text goes through spool.zpl in the support folder); a PDF is fitted to
// the label size. Tells what was handed to CUPS, and nothing when the file was not, so that such a
// file is neither counted as printed nor moved or deleted.
class LabelPrinter {
public:
    // What print() handed to lpr: the path (the file or spool.zpl), and for a PDF the label
    // size's keyword.
    struct Submission {
        QString path;
        bool pdf = false;
        QString media;
    };

    LabelPrinter(const SettingsStore& settings, ShellRunner& shell, Alerts& alerts);

    // `language`: the type name ("ZPL", "EPL2", "PDF", ...), letter case aside. `submission`: the
    // identity the job carries in CUPS (LprCommand); the job's title is the file's own name.
    std::optional<Submission> print(const QString& path, const QString& language,
                                    const PrintTarget& target, const QString& submission);

private:
    std::optional<Submission> printZpl(const QString& path, const PrintTarget& target,
                                       const QString& submission);
    std::optional<Submission> printPdf(const QString& path, const PrintTarget& target,
                                       const QString& submission);
    std::optional<Submission> submitRaw(const PrintTarget& target, const QString& path,
                                        const QString& title, const QString& submission);
    // Replaces spool.zpl with `text` in one step; empty when it could not be written (the user
    // has been told).
    QString writeSpool(const QByteArray& text);

    const SettingsStore& m_settings;
    ShellRunner& m_shell;
    Alerts& m_alerts;
};
