// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrintTarget.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Alerts;
class QObject;
class SettingsStore;
class ShellRunner;

// Hands one file to CUPS in its printer language. The printer languages go byte for byte; ZPL is
// first translated to the printer's resolution and forced to the label size when the settings
// ask for it (the changed text goes through spool.zpl in the support folder); a PDF is fitted to
// the label size. Tells what was handed to CUPS, and nothing when the file was not, so that such a
// file is neither counted as printed nor moved or deleted. lpr runs without the event thread
// waiting for it: the caller hears how it ended.
class LabelPrinter {
public:
    // What print() handed to lpr: the path (the file or spool.zpl), and for a PDF the label
    // size's keyword.
    struct Submission {
        QString path;
        bool pdf = false;
        QString media;
    };
    // How print() ended: what went to lpr (nothing when the file did not), and the alerts the user
    // was shown on the way, for a caller that passes them on.
    struct Outcome {
        std::optional<Submission> submission;
        QStringList problems;
    };
    using Done = std::function<void(const Outcome&)>;

    LabelPrinter(const SettingsStore& settings, ShellRunner& shell, Alerts& alerts);

    // `language`: the type name ("ZPL", "EPL2", "PDF", ...), letter case aside. `done` is called
    // from the event loop once lpr has ended or timed out (or the file could not go), never
    // before print() returns, and not at all once `context` is gone.
    // `submission`: the identity the job carries in CUPS (LprCommand); `title`: the job's title,
    // the name the user knows the file by (empty: the file's own name).
    void print(const QString& path, const QString& language, const PrintTarget& target,
               const QString& submission, const QString& title, QObject* context, Done done);

private:
    // What to hand to lpr for the file; nothing when it cannot go (the user has been told, or the
    // settings keep it from printing).
    std::optional<Submission> prepare(const QString& path, const QString& language,
                                      const PrintTarget& target);
    std::optional<Submission> prepareZpl(const QString& path, const PrintTarget& target);
    // Replaces spool.zpl with `text` in one step; empty when it could not be written (the user
    // has been told).
    QString writeSpool(const QByteArray& text);

    const SettingsStore& m_settings;
    ShellRunner& m_shell;
    Alerts& m_alerts;
};
