// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Downloader.h"

Downloader::Downloader(QNetworkAccessManager& network, DownloadFolder& folder)
    : m_network(network), m_folder(folder) {}

Download* Downloader::create(const QString& address, const QString& extension,
                             const Download::Rules& rules, QObject* parent) {
    return new Download(m_network, m_folder, address, extension, rules, parent);
}
