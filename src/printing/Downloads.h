// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileItem.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Label files fetched from an address or given inline, kept as "DownloadedPrintJob…" files in a
// folder of the user's own (mode 0700) inside the temporary folder.
namespace FileHandling {

// The extension at the end of an address ("zpl" of "http://x/a.zpl?b=1" is not taken: only the
// very end counts), or empty when there is none or it could not stand in a file name.
QString URLExtension(const QString& url);

// The private folder for downloaded and saved files, created (0700) when missing.
QString downloadFolder();

// A new, empty file "DownloadedPrintJob.EXT", else "DownloadedPrintJobN.EXT" with the first free
// N, created exclusively so that no two downloads ever share a file. Null item on failure.
FileItem createDownloadFile(const QString& extension);

// Downloads `url` (http and https only) into a new download file, from the event loop, and calls
// `done` with the file when the transfer has ended; the file may be missing or empty when the
// download failed (the caller checks). Times out after 5 seconds.
using SaveDone = std::function<void(const FileItem& file)>;
void SaveURL(const QString& url, SaveDone done);

// Writes `data` unchanged to "DownloadedPrintJob.EXT", the extension chosen by the content type.
FileItem SaveData(const QByteArray& data, const QString& contentType);

} // namespace FileHandling
