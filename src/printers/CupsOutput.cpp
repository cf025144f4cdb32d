// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/CupsOutput.h"

#include "platform/TextRules.h"

#include <QStringList>

namespace Cups {

QString queueName(const QString& lpstatLine) {
    if (lpstatLine.trimmed().isEmpty())
        return {};
    const QString head = TextRules::before(lpstatLine, QStringLiteral(":")).trimmed();
    return head.split(QLatin1Char(' ')).constLast().trimmed();
}

QString description(const QString& lpoptionsOutput) {
    const QString marker = QStringLiteral("printer-info=");
    const QString value = TextRules::before(TextRules::after(lpoptionsOutput, marker), marker);
    if (value.startsWith(QLatin1Char('\'')))
        return TextRules::field(value, QStringLiteral("'"), 2);
    return TextRules::before(value, QStringLiteral(" "));
}

QString resolution(const QString& optionListing) {
    QString listing = optionListing;
    listing.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QString marker = QStringLiteral("Resolution/");
    if (!listing.contains(marker))
        return {};
    const QString line = TextRules::before(TextRules::after(listing, marker), QStringLiteral("\r"));
    if (!line.contains(QLatin1Char('*')))
        return {};
    return TextRules::before(TextRules::after(line, QStringLiteral("*")), QStringLiteral(" "));
}

bool hasDriverMarker(const QString& optionListing, const QString& description) {
    if (description.endsWith(QLatin1String(" - Labeller"), Qt::CaseInsensitive))
        return false;
    return optionListing.contains(QString::fromUtf16(DriverMarker), Qt::CaseInsensitive);
}

} // namespace Cups
