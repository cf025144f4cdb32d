// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LaunchRequests.h"

#include "app/TestHooks.h"

#include <QDir>
#include <QUrl>

namespace LaunchRequests {

QList<LaunchRequest> fromArguments(const QString& workingFolder, const QStringList& arguments,
                                   bool reopenWhenEmpty) {
    QList<LaunchRequest> requests;
    if (arguments.isEmpty()) {
        if (reopenWhenEmpty)
            requests.append({LaunchRequest::Kind::Reopen, QString()});
        return requests;
    }
    const QDir base(workingFolder);
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("skvln:"), Qt::CaseInsensitive)) {
            requests.append({LaunchRequest::Kind::OpenLink, argument});
        } else if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            // Desktops hand files over as file: URLs (Exec=skelvane %U).
            const QString path = QUrl(argument).toLocalFile();
            if (!path.isEmpty())
                requests.append({LaunchRequest::Kind::OpenDocument, path});
        } else if (TestHooks::enabled() &&
                   argument == QLatin1String(TestHooks::UnhandledErrorArgument)) {
            requests.append({LaunchRequest::Kind::TestUnhandledError, QString()});
        } else if (!argument.isEmpty()) {
            requests.append({LaunchRequest::Kind::OpenDocument,
                             QDir::cleanPath(base.absoluteFilePath(argument))});
        }
    }
    return requests;
}

} // namespace LaunchRequests
