// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class AfterPrint;
class CupsJobs;
class PrintJournal;

// Finishes, at start-up, what the previous run left on its way to CUPS. A file that was handed
// over, or that CUPS holds a job for, gets its after-print step now rather than being printed a
// second time; a file CUPS never received is left for its origin to print again.
class PrintRecovery {
public:
    PrintRecovery(PrintJournal& journal, CupsJobs& jobs, AfterPrint& afterPrint);

    // Returns how many files were finished.
    int run();

    // A job counts for an entry when CUPS made it from a submission at or after the entry's
    // time (with a second's slack for the clocks' rounding) under the entry's job name.
    static constexpr int ClockSlackSeconds = 2;

private:
    PrintJournal& m_journal;
    CupsJobs& m_jobs;
    AfterPrint& m_afterPrint;
};
