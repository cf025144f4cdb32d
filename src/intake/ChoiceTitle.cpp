// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/ChoiceTitle.h"

namespace ChoiceTitle {

QString of(const QString& fileName, PrintOrigin origin, qsizetype moreFiles) {
    QString title = QStringLiteral("Print ") + fileName;
    // Zero or a negative count adds nothing. For example, 2 gives "Print a.zpl and 2 more files".
    if (moreFiles == 1)
        title += QStringLiteral(" and 1 more file");
    else if (moreFiles > 1)
        title += QStringLiteral(" and %1 more files").arg(moreFiles);
    // There is no default case, so an origin missing from this list adds no note.
    switch (origin) {
    // Dropped files need no note, because the user started the print.
    case PrintOrigin::Dropped:
        break;
    case PrintOrigin::WatchFolder:
        title += QStringLiteral(" (from the watched folder)");
        break;
    case PrintOrigin::RemoteJob:
        title += QStringLiteral(" (from a link)");
        break;
    case PrintOrigin::WebRequest:
        title += QStringLiteral(" (from a web page)");
        break;
    case PrintOrigin::Station:
        title += QStringLiteral(" (from central printing)");
        break;
    }
    return title;
}

} // namespace ChoiceTitle
