// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What a launch of `skelvane` asks for: "skelvane skvln://..." opens a link, "skelvane FILE..."
// opens documents, a bare "skelvane" while one runs is the reopen request.
struct LaunchRequest {
    enum class Kind { OpenLink, OpenDocument, Reopen, TestUnhandledError };
    Kind kind;
    QString text; // the link, or the document's absolute path
    bool operator==(const LaunchRequest&) const = default;
};
