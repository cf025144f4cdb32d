// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PaperSizes.h"

#include "platform/TextRules.h"
#include "printers/PrinterTable.h"

#include <QFile>

#include <cmath>
#include <memory>

namespace Printers {
namespace {
// PPDs are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxPPDBytes = 16 * 1024 * 1024;

// The leading decimal number of a piece ("288", "432.5", "-12"); 0 when there is none.
double leadingNumber(const QString& piece) {
    qsizetype end = 0;
    if (end < piece.size() && (piece[end] == QLatin1Char('-') || piece[end] == QLatin1Char('+')))
        ++end;
    bool seenDot = false;
    while (end < piece.size()) {
        const QChar c = piece[end];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++end;
        else if (c == QLatin1Char('.') && !seenDot) {
            seenDot = true;
            ++end;
        } else
            break;
    }
    bool ok = false;
    const double value = QStringView(piece).left(end).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

qint64 wholeInches(double points) {
    const double inches = std::trunc(points / 72.0);
    if (inches > 1e15 || inches < -1e15)
        return 0;
    return qint64(inches);
}
} // namespace

QList<PaperSizeRef> parsePaperSizes(const QString& ppdText) {
    QList<PaperSizeRef> sizes;
    QString text = ppdText;
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QString openMarker = QStringLiteral("*OpenUI *PageSize");
    if (!text.contains(openMarker))
        return sizes;
    const QString section = TextRules::before(TextRules::after(text, openMarker),
                                              QStringLiteral("*CloseUI: *PageSize"));
    const QStringList lines = section.split(QLatin1Char('\r'));
    for (const QString& line : lines) {
        if (!TextRules::equalsNoCase(QStringView(line).left(9), u"*PageSize"))
            continue;
        const QString keyword =
            TextRules::field(TextRules::before(line, QStringLiteral("/")), QStringLiteral(" "), 2);
        const QString name =
            TextRules::before(TextRules::field(line, QStringLiteral("/"), 2), QStringLiteral(":"));
        const QString dims = TextRules::before(
            TextRules::after(line, QStringLiteral("<</PageSize[")), QStringLiteral("]"));
        const double width = leadingNumber(TextRules::field(dims, QStringLiteral(" "), 1));
        const double height = leadingNumber(TextRules::field(dims, QStringLiteral(" "), 2));
        sizes.append(
            std::make_shared<PaperSize>(name, keyword, wholeInches(width), wholeInches(height)));
    }
    return sizes;
}

std::optional<QList<PaperSizeRef>> GetPaperSizes(const QString& printerDescription) {
    const PrinterRef printer = AvailablePrinters().value(printerDescription);
    if (!printer || !printer->PPDFile)
        return std::nullopt;
    QFile file(*printer->PPDFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPPDBytes)
        return std::nullopt;
    return parsePaperSizes(QString::fromUtf8(file.read(kMaxPPDBytes)));
}

SizeListing ListPrinterSizes(const Prefs& prefs) {
    SizeListing listing;
    const QString printer = prefs.text(QStringLiteral("SelectedPrinter"));
    if (printer.isEmpty() || !AvailablePrinters().contains(printer))
        return listing;
    const auto sizes = GetPaperSizes(printer);
    if (!sizes)
        return listing;
    listing.sizes = *sizes;
    listing.hasRows = true;
    listing.enabled = true;
    listing.selectedRow = 0;
    if (prefs.contains(QStringLiteral("SelectedSize"))) {
        const QString wanted = prefs.text(QStringLiteral("SelectedSize"));
        for (qsizetype i = 0; i < listing.sizes.size(); ++i) {
            if (TextRules::equalsNoCase(listing.sizes[i]->InternalName, wanted))
                listing.selectedRow = int(i) + 1;
        }
    }
    if (listing.selectedRow > 0)
        listing.selectedSize = listing.sizes[listing.selectedRow - 1];
    return listing;
}

} // namespace Printers
