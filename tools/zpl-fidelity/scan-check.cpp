// SPDX-License-Identifier: GPL-3.0-or-later
// Checks that translated labels still scan, with no outside renderer: each label of a folder
// (NAME.203.zpl or NAME.300.zpl) is drawn at its own resolution and, translated by both of
// Skelvane's modes to the other one, at that; every bar code of each picture is read back with
// zxing-cpp, and the codes (format and text) of each translation must be those of the original.
// Prints a table and exits 1 when a code changes or disappears, 2 on a wrong call.
//   skelvane-zpl-scan-check [LABEL_FOLDER]
#include "printing/ZplExactScale.h"
#include "printing/ZplScale.h"
#include "render/ZplRenderer.h"

#define ZX_USE_UTF8 1 // results as UTF-8 text
#include <ZXing/ReadBarcode.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPolygon>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace {

// A code read off a picture: the label's number in the program, the format and the text.
struct Code {
    int label;
    std::string format;
    std::string text;

    auto operator<=>(const Code&) const = default;
};

struct Scan {
    std::set<Code> codes;
    QString error;
};

bool dark(const QImage& picture, int x, int y) {
    return picture.constScanLine(y)[x] < 128;
}

// Wipes a code just read from the picture, so that the next read finds another. A linear code
// was read along a few lines across its bars: the wiped area follows the bars as far as every
// line across them is the same. A matrix code is wiped with a margin of a twentieth.
void wipe(QImage& picture, const ZXing::Result& code) {
    QPolygon corners;
    for (const ZXing::PointI& p : code.position())
        corners << QPoint(p.x, p.y);
    QRect area = corners.boundingRect().intersected(picture.rect());
    if (area.isEmpty())
        return;
    if (ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(code.format())) {
        const bool barsUpright = area.width() >= area.height();
        const int middle = barsUpright ? area.center().y() : area.center().x();
        const int from = barsUpright ? area.left() : area.top();
        const int to = barsUpright ? area.right() : area.bottom();
        const auto sameAsMiddle = [&](int line) {
            for (int i = from; i <= to; ++i) {
                const bool a = barsUpright ? dark(picture, i, line) : dark(picture, line, i);
                const bool b = barsUpright ? dark(picture, i, middle) : dark(picture, middle, i);
                if (a != b)
                    return false;
            }
            return true;
        };
        const int last = barsUpright ? picture.height() - 1 : picture.width() - 1;
        int first = middle;
        int end = middle;
        while (first > 0 && sameAsMiddle(first - 1))
            --first;
        while (end < last && sameAsMiddle(end + 1))
            ++end;
        area = barsUpright ? QRect(QPoint(from, first), QPoint(to, end))
                           : QRect(QPoint(first, from), QPoint(end, to));
    } else {
        const int margin = std::max(area.width(), area.height()) / 20 + 1;
        area = area.adjusted(-margin, -margin, margin, margin).intersected(picture.rect());
    }
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memset(picture.scanLine(y) + area.left(), 255, size_t(area.width()));
}

// Every code of a picture. zxing-cpp 1.4 (Debian's) cannot list them itself: its ReadBarcodes
// stops on an assertion once it reads a linear code on a second line. So codes are read one at
// a time and wiped once read; and since its matrix-code finders miss a small symbol in a large
// picture, the picture is also read in overlapping windows of a half and a quarter of its size.
std::set<std::pair<std::string, std::string>> codesIn(QImage picture) {
    picture = picture.convertToFormat(QImage::Format_Grayscale8);
    std::set<std::pair<std::string, std::string>> codes;
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    QList<QRect> windows{picture.rect()};
    for (const int parts : {2, 4}) {
        const int size = std::max(picture.width(), picture.height()) / parts;
        const int step = size / 2;
        for (int y = 0; y < picture.height(); y += step) {
            for (int x = 0; x < picture.width(); x += step) {
                windows << QRect(x, y, size, size).intersected(picture.rect());
                if (x + size >= picture.width())
                    break;
            }
            if (y + size >= picture.height())
                break;
        }
    }
    for (const QRect& window : windows) {
        for (int read = 0; read < 16; ++read) {
            const uchar* first = picture.constScanLine(window.top()) + window.left();
            const ZXing::ImageView view(first, window.width(), window.height(),
                                        ZXing::ImageFormat::Lum, int(picture.bytesPerLine()));
            ZXing::Result code = ZXing::ReadBarcode(view, hints);
            if (!code.isValid())
                break;
            codes.insert({ZXing::ToString(code.format()), code.text()});
            ZXing::Position position = code.position();
            for (ZXing::PointI& p : position)
                p = p + ZXing::PointI(window.left(), window.top());
            code.setPosition(position);
            wipe(picture, code);
        }
    }
    return codes;
}

Scan scan(const QByteArray& zpl, qint64 dpi) {
    RenderOptions options;
    options.dotsPerMm = int(Zpl::dotsPerMm(dpi));
    const RenderResult result = ZplRenderer::render(zpl, options);
    Scan out;
    out.error = result.error;
    for (int i = 0; i < result.labels.size(); ++i) {
        for (const auto& [format, text] : codesIn(result.labels[i]))
            out.codes.insert({i + 1, format, text});
    }
    return out;
}

// How many bar code fields the program has: ^B and a symbology (^BY only sets sizes).
qsizetype barcodeFields(const QByteArray& zpl) {
    static const QRegularExpression field(QStringLiteral("\\^B[0-9A-XZ]"));
    return QString::fromLatin1(zpl).count(field);
}

// "QRCode 'text'", with the label's number when the program has more than one.
std::string described(const Code& code, bool numbered) {
    std::string text = code.format + " '" + code.text + "'";
    return numbered ? "label " + std::to_string(code.label) + ": " + text : text;
}

// " (Code128, QRCode)": the formats read, each once.
std::string formats(const std::set<Code>& codes) {
    std::set<std::string> names;
    for (const Code& code : codes)
        names.insert(code.format);
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? " (" : ", ") + name;
    return out.empty() ? out : out + ")";
}

// What the translation lost and what it gained, as one line.
std::string differences(const std::set<Code>& original, const std::set<Code>& translated) {
    const bool numbered = (!original.empty() && original.rbegin()->label > 1) ||
                          (!translated.empty() && translated.rbegin()->label > 1);
    std::string out;
    const auto add = [&](const char* what, const std::set<Code>& from, const std::set<Code>& in) {
        for (const Code& code : from) {
            if (in.count(code) == 0)
                out += std::string(out.empty() ? "" : "; ") + what + described(code, numbered);
        }
    };
    add("lost ", original, translated);
    add("new ", translated, original);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1 || (args.size() == 1 && args[0].startsWith(QLatin1String("-")))) {
        std::fprintf(stderr, "usage: skelvane-zpl-scan-check [LABEL_FOLDER]\n");
        return 2;
    }
    const QDir folder(args.value(0, QStringLiteral(".")));
    const QStringList files = folder.entryList(
        {QStringLiteral("*.203.zpl"), QStringLiteral("*.300.zpl")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "skelvane-zpl-scan-check: no NAME.203.zpl or NAME.300.zpl in %s\n",
                     qPrintable(folder.path()));
        return 2;
    }

    // "codes" are those read off the original out of its bar code fields; one that cannot be
    // read there (a decoder's limit) cannot be checked, and the table says so.
    std::printf("%-30s %-14s %5s  %s\n", "label", "mode", "codes", "result");
    int changed = 0;
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            std::printf("%-30s %-14s %5s  cannot read the file\n", qPrintable(name), "", "");
            ++changed;
            continue;
        }
        const QByteArray zpl = file.readAll();
        const qint64 from = name.endsWith(QLatin1String(".203.zpl")) ? 203 : 300;
        const qint64 to = from == 203 ? 300 : 203;
        const Scan original = scan(zpl, from);
        const std::string direction = std::to_string(from) + "->" + std::to_string(to);
        if (!original.error.isEmpty()) {
            std::printf("%-30s %-14s %5s  not drawn: %s\n", qPrintable(name), "original", "",
                        qPrintable(original.error));
            ++changed;
            continue;
        }
        for (const bool exact : {false, true}) {
            const QByteArray translated =
                exact ? Zpl::scaleExact(zpl, from, to) : Zpl::scale(zpl, from, to);
            const Scan copy = scan(translated, to);
            const std::string mode = direction + (exact ? " exact" : " plain");
            std::string result;
            if (!copy.error.isEmpty()) {
                result = "different: not drawn: " + copy.error.toStdString();
            } else if (copy.codes == original.codes) {
                result = "same" + formats(original.codes);
            } else {
                result = "different: " + differences(original.codes, copy.codes);
            }
            if (copy.codes != original.codes || !copy.error.isEmpty())
                ++changed;
            const qsizetype fields = barcodeFields(zpl);
            const std::string codes =
                std::to_string(original.codes.size()) + '/' + std::to_string(fields);
            if (qsizetype(original.codes.size()) < fields)
                result +=
                    "; unchecked: " + std::to_string(fields - qsizetype(original.codes.size())) +
                    " code(s) not read off the original";
            std::printf("%-30s %-14s %5s  %s\n", qPrintable(name), mode.c_str(), codes.c_str(),
                        result.c_str());
        }
    }
    std::printf("\n%d of %lld translations changed or lost a code\n", changed,
                static_cast<long long>(files.size()) * 2);
    return changed == 0 ? 0 : 1;
}
