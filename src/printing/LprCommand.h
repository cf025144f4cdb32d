// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The words of the lpr commands that hand a file to CUPS. Every submission carries its own
// identity as the job attribute "skelvane-submission", which CUPS keeps with the job and returns
// when asked: it tells our job apart from every other, whatever its name or time. The job's title
// is the name the user knows the file by, also when a rewritten copy is what goes.
namespace LprCommand {

// The job attribute that holds a submission's identity.
inline constexpr char SubmissionAttribute[] = "skelvane-submission";

// "lpr -P QUEUE -l -o skelvane-submission=ID -T TITLE PATH": the bytes go to the printer
// unfiltered.
QStringList raw(const QString& queue, const QString& path, const QString& title,
                const QString& submission);
// "lpr -P QUEUE -o skelvane-submission=ID -T TITLE PATH -o fit-to-page", plus
// "-o media=KEYWORD" when a label size is given.
QStringList pdf(const QString& queue, const QString& path, const QString& mediaKeyword,
                const QString& title, const QString& submission);

// A new identity no other submission shares.
QString newSubmission();

} // namespace LprCommand
