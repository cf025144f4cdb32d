// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// How a printer says it stands, from its own status replies or from CUPS's printer-state-reasons.
// A printer that did not answer is Unknown, which is never a problem.
struct PrinterCondition {
    // In the order one is shown when several hold: what stops a label first comes first.
    enum class State { Unknown, Ready, HeadOpen, PaperOut, RibbonOut, Paused, Error };

    State state = State::Unknown;
    // Every condition seen, as web clients read them: "paper-out", "head-open", "media-jam", ...
    QStringList reasons;
    // Labels still to print in the printer's current batch; -1 when the printer does not say.
    int labelsRemaining = -1;
    // For Error: what the printer reports, in plain words ("cutter fault").
    QString errorText;

    bool isProblem() const { return state != State::Unknown && state != State::Ready; }

    // "ready|paper-out|ribbon-out|head-open|paused|error|unknown"
    QString stateName() const;
    // "out of paper", "print head open", "out of ribbon", "paused", "error: cutter fault";
    // empty when there is no problem.
    QString problemText() const;
    // "'Shipping Desk 4' is out of paper", "… has its print head open", "… is out of ribbon",
    // "… is paused", "… reports an error: cutter fault"; empty when there is no problem.
    QString problemSentence(const QString& printer) const;

    friend bool operator==(const PrinterCondition&, const PrinterCondition&) = default;
};
