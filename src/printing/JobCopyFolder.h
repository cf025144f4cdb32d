// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The folder where the job tracker keeps the bytes first sent of each job, so that a failed job
// can be printed again: one numbered folder per job holding one copy. It lies in the support
// folder, where someone else may have put a link or files of their own: no link is followed,
// and only what this program made there is removed.
namespace JobCopyFolder {

// Before the first copy of a run: a link in the folder's place is removed (the folder it points
// to stays as it is), and the numbered folders an earlier run left, each holding nothing but a
// copy, are removed. Anything else in the folder stays.
void prepare(const QString& folder);

// Copies `file` into a new numbered folder `key`; the copy's path, empty when it could not be
// made (a link in the way, a folder of that number already there).
QString keep(const QString& folder, int key, const QString& file);

// Removes a copy made by keep() and its numbered folder.
void drop(const QString& copy);

} // namespace JobCopyFolder
