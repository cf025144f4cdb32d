// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/Download.h"

class DownloadFolder;
class QNetworkAccessManager;

// Fetches label files for links and for the web service, into the private download folder.
class Downloader {
public:
    Downloader(QNetworkAccessManager& network, DownloadFolder& folder);
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // A new transfer, to be started once the caller has connected to it; the caller owns it
    // (through `parent`).
    Download* create(const QString& address, const QString& extension, const Download::Rules& rules,
                     QObject* parent);

    DownloadFolder& folder() { return m_folder; }

private:
    QNetworkAccessManager& m_network;
    DownloadFolder& m_folder;
};
