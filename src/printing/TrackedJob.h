// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// One hand-over to CUPS as this run follows it: which file went where and when, the job CUPS
// made of it, and how it stands.
struct TrackedJob {
    enum class State {
        Sent,      // handed over; CUPS's job not known (yet)
        Queued,    // pending or printing, nothing wrong so far
        Waiting,   // held up: the printer cannot be reached, or the queue is stopped
        Printed,   // completed
        Held,      // held in CUPS until someone releases it
        Cancelled, // cancelled
        Failed,    // aborted, or the file could not be converted
    };

    int key = 0; // ours, unique in the run
    int id = 0;  // CUPS's job id; 0 while not known
    QString file;
    QString queue;
    QString printer; // the queue's description
    QString origin;
    QDateTime submittedAt;
    QString submission; // the identity the job carries in CUPS: how its job is found
    // The bytes first sent, kept to print again; empty when there is no copy.
    QString copy;
    bool pdf = false;
    QString media;
    State state = State::Sent;
    // "completed|processing|pending|held|stopped|cancelled|aborted", as the web client hears it.
    QString status = QStringLiteral("pending");
    // What is wrong, in plain words; empty while nothing is.
    QString reason;
    // CUPS's own words about it.
    QString cupsMessage;
    // Completed, but its printer reported this problem right after ("out of paper"): the labels
    // wait in the printer until it is ready again.
    QString printerProblem;

    // False once CUPS did not show the job at all: it is not followed further.
    bool followed = true;

    // Still followed: not completed, cancelled, aborted or held.
    bool isOpen() const {
        return followed &&
               (state == State::Sent || state == State::Queued || state == State::Waiting);
    }
    bool canCancel() const { return id > 0 && isOpen(); }
    bool canPrintAgain() const {
        return !copy.isEmpty() && (state == State::Failed || state == State::Cancelled);
    }
    // "Printed", "Delivered — printer reports: PROBLEM", "Waiting: REASON", "Failed: REASON", ...
    QString stateText() const;
};
