// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class App;

// What a launch of `skelvane` asks for: "skelvane skvln://..." opens a link, "skelvane FILE..."
// opens documents, a bare "skelvane" while one runs is the reopen request.
namespace LaunchRequests {

struct Request {
    enum class Kind { OpenLink, OpenDocument, Reopen, TestUnhandledError };
    Kind kind;
    QString text; // the link, or the document's absolute path
    bool operator==(const Request&) const = default;
};

// The requests of one launch's arguments; relative paths are taken from `workingFolder`. A bare
// launch is a reopen request only when `reopenWhenEmpty` (a later launch, not the first).
QList<Request> fromArguments(const QString& workingFolder, const QStringList& arguments,
                             bool reopenWhenEmpty);

// Carries the requests out in order.
void handle(App& app, const QList<Request>& requests);

} // namespace LaunchRequests
