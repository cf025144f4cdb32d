// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LaunchRequests.h"

#include "app/App.h"
#include "app/Errors.h"
#include "app/TestHooks.h"

#include <QDir>
#include <QUrl>

namespace LaunchRequests {

QList<Request> fromArguments(const QString& workingFolder, const QStringList& arguments,
                             bool reopenWhenEmpty) {
    QList<Request> requests;
    if (arguments.isEmpty()) {
        if (reopenWhenEmpty)
            requests.append({Request::Kind::Reopen, QString()});
        return requests;
    }
    const QDir base(workingFolder);
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("skvln:"), Qt::CaseInsensitive)) {
            requests.append({Request::Kind::OpenLink, argument});
        } else if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            // Desktops hand files over as file: URLs (Exec=skelvane %U).
            const QString path = QUrl(argument).toLocalFile();
            if (!path.isEmpty())
                requests.append({Request::Kind::OpenDocument, path});
        } else if (argument == QLatin1String(TestHooks::UnhandledErrorArgument) &&
                   TestHooks::enabled()) {
            requests.append({Request::Kind::TestUnhandledError, QString()});
        } else if (!argument.isEmpty()) {
            requests.append(
                {Request::Kind::OpenDocument, QDir::cleanPath(base.absoluteFilePath(argument))});
        }
    }
    return requests;
}

void handle(App& app, const QList<Request>& requests) {
    for (const Request& request : requests) {
        switch (request.kind) {
        case Request::Kind::OpenLink:
            app.HandleDesktopRequest(QStringLiteral("GURL"), QStringLiteral("GURL"), request.text);
            break;
        case Request::Kind::OpenDocument:
            app.Event_OpenDocument(FileItem(request.text));
            break;
        case Request::Kind::Reopen:
            app.HandleDesktopRequest(QStringLiteral("aevt"), QStringLiteral("rapp"));
            break;
        case Request::Kind::TestUnhandledError:
            throw Errors::NilObjectError("test request: an absent object was used");
        }
    }
}

} // namespace LaunchRequests
