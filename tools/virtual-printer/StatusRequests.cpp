// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusRequests.h"

#include <QByteArrayView>

#include <array>
#include <optional>
#include <utility>

namespace VirtualPrinter {

namespace {

constexpr std::array<std::pair<QByteArrayView, StatusRequest>, 2> kRequests{{
    {"~HS", StatusRequest::HostStatus},
    {"~HQES", StatusRequest::ErrorStatus},
}};

// The request `text` starts with, and its length.
std::optional<std::pair<StatusRequest, qsizetype>> requestAt(QByteArrayView text) {
    for (const auto& [command, request] : kRequests) {
        if (text.startsWith(command))
            return std::pair{request, command.size()};
    }
    return std::nullopt;
}

bool isCutOff(QByteArrayView rest) {
    for (const auto& request : kRequests) {
        if (request.first.startsWith(rest))
            return true;
    }
    return false;
}

} // namespace

StatusScan scanStatusRequests(const QByteArray& bytes, qsizetype from) {
    StatusScan scan;
    qsizetype at = bytes.indexOf('~', from);
    while (at >= 0) {
        const QByteArrayView rest = QByteArrayView(bytes).sliced(at);
        if (const auto found = requestAt(rest)) {
            scan.requests.append(found->first);
            at = bytes.indexOf('~', at + found->second);
        } else if (isCutOff(rest)) {
            scan.resume = at;
            return scan;
        } else {
            at = bytes.indexOf('~', at + 1);
        }
    }
    scan.resume = bytes.size();
    return scan;
}

bool isStatusOnly(const QByteArray& bytes) {
    bool any = false;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const char c = bytes.at(at);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
        } else if (const auto found = requestAt(QByteArrayView(bytes).sliced(at))) {
            any = true;
            at += found->second;
        } else {
            return false;
        }
    }
    return any;
}

} // namespace VirtualPrinter
