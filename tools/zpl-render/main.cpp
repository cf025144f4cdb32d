// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the labels of a ZPL file as PNG pictures, one per label:
//   skelvane-zpl-render [--dpmm 8|12|24] [--size WxH] IN.zpl OUT.png
// Several labels give OUT-1.png, OUT-2.png, … Commands not drawn are listed on standard error.
#include "render/ZplRenderer.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr, "usage: skelvane-zpl-render [--dpmm 8|12|24] [--size WxH mm] IN.zpl "
                         "OUT.png\n");
    return 2;
}

QString numbered(const QString& out, int n) {
    const QFileInfo info(out);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') +
           QString::number(n) + QLatin1Char('.') + suffix;
}

} // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    RenderOptions options;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--dpmm") && i + 1 < args.size()) {
            options.dotsPerMm = args[++i].toInt();
        } else if (a == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList wh = args[++i].split(QLatin1Char('x'));
            bool okW = false;
            bool okH = false;
            options.widthMm = wh.value(0).toDouble(&okW);
            options.heightMm = wh.value(1).toDouble(&okH);
            if (wh.size() != 2 || !okW || !okH || options.widthMm <= 0 || options.heightMm <= 0)
                return usage();
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage();
        } else {
            files.append(a);
        }
    }
    if (files.size() != 2)
        return usage();
    QFile in(files[0]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "skelvane-zpl-render: cannot read %s\n", qPrintable(files[0]));
        return 1;
    }
    const QByteArray zpl = in.readAll();
    QList<QImage> pending; // the first label waits: its name depends on whether a second comes
    int count = 0;
    bool written = true;
    const auto save = [&](const QImage& image, const QString& name) {
        if (!image.save(name, "PNG")) {
            std::fprintf(stderr, "skelvane-zpl-render: cannot write %s\n", qPrintable(name));
            written = false;
        }
        return written;
    };
    const RenderResult result = ZplRenderer::renderEach(zpl, options, [&](QImage image) {
        ++count;
        if (count == 1) {
            pending.append(std::move(image));
            return true;
        }
        if (count == 2 && !save(pending.takeFirst(), numbered(files[1], 1)))
            return false;
        return save(image, numbered(files[1], count));
    });
    if (!result.ok()) {
        std::fprintf(stderr, "skelvane-zpl-render: %s\n", qPrintable(result.error));
        return 1;
    }
    if (!written)
        return 1;
    if (count == 0) {
        std::fprintf(stderr, "skelvane-zpl-render: no label (^XA … ^XZ) in %s\n",
                     qPrintable(files[0]));
        return 1;
    }
    if (count == 1 && !save(pending.takeFirst(), files[1]))
        return 1;
    for (auto it = result.skipped.cbegin(); it != result.skipped.cend(); ++it)
        std::fprintf(stderr, "skipped %s (%d)\n", qPrintable(it.key()), it.value());
    return 0;
}
