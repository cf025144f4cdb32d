// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/PpdFiles.h"

#include "platform/TextRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>
#include <memory>

namespace Ppd {

QString fileName(const QString& description) {
    QString name = QString(description + QStringLiteral(".PPD")).trimmed();
    name.remove(QLatin1Char(' '));
    name.remove(QLatin1Char('-'));
    name.remove(QLatin1Char(':'));
    return name;
}

namespace {
std::optional<QString> findInFolder(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    const QString exact = dir.filePath(fileName);
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Readable);
    for (const QString& entry : entries) {
        if (TextRules::equalsNoCase(entry, fileName))
            return dir.filePath(entry);
    }
    return std::nullopt;
}
} // namespace

std::optional<QString> find(const QString& fileName, const QStringList& driverFolders,
                            const QString& cupsPpdFolder) {
    // A name that could step out of the folder (it comes from a queue description) finds nothing.
    if (fileName.contains(QLatin1Char('/')) || fileName == QLatin1String(".PPD"))
        return std::nullopt;
    bool anyDriverFolder = false;
    for (const QString& folder : driverFolders) {
        if (!QFileInfo(folder).isDir())
            continue;
        anyDriverFolder = true;
        if (auto found = findInFolder(folder, fileName))
            return found;
    }
    if (!anyDriverFolder || !QFileInfo(cupsPpdFolder).isDir())
        return std::nullopt;
    return findInFolder(cupsPpdFolder, fileName);
}

QStringList driverFolders() {
    QStringList folders;
    const QStringList dataFolders =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& data : dataFolders)
        folders.append(QDir(data).filePath(QStringLiteral("Quillmere/PPDS")));
    return folders;
}

QString cupsFolder() {
    const QString serverRoot = qEnvironmentVariable("CUPS_SERVERROOT");
    return QDir(serverRoot.isEmpty() ? QStringLiteral("/etc/cups") : serverRoot)
        .filePath(QStringLiteral("ppd"));
}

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

// A label is never a mile wide: a size beyond any printer is taken as none.
double inches(double points) {
    const double value = points / 72.0;
    return std::isfinite(value) && std::fabs(value) <= 1e6 ? value : 0.0;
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
        sizes.append(std::make_shared<PaperSize>(name, keyword, inches(width), inches(height)));
    }
    return sizes;
}

std::optional<QList<PaperSizeRef>> readPaperSizes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPPDBytes)
        return std::nullopt;
    return parsePaperSizes(QString::fromUtf8(file.read(kMaxPPDBytes)));
}

bool drivesZpl(const QString& ppdText) {
    static const QRegularExpression model(
        QStringLiteral(R"re(^\*cupsModelNumber:\s*"?(\d+)"?\s*$)re"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = model.match(ppdText);
    return match.hasMatch() && match.captured(1) == QLatin1String("18");
}

bool fileDrivesZpl(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPPDBytes)
        return false;
    return drivesZpl(QString::fromUtf8(file.read(kMaxPPDBytes)));
}

} // namespace Ppd
