// SPDX-License-Identifier: GPL-3.0-or-later
#include "LabelPictures.h"

#include "printing/LabelLanguage.h"
#include "render/RenderOptions.h"
#include "render/ZplRenderer.h"

#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QSaveFile>

#include <exception>

namespace {

QString picturePath(const QString& jobPath, int number) {
    const QFileInfo job(jobPath);
    const QString base = job.path() + QLatin1Char('/') + job.completeBaseName();
    return number == 0 ? base + QStringLiteral(".png")
                       : QStringLiteral("%1-%2.png").arg(base).arg(number);
}

bool savePicture(const QImage& image, const QString& path) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

} // namespace

int LabelPictures::dotsPerMm(int dotsPerInch) {
    const bool drawnExactly = dotsPerInch == 203 || dotsPerInch == 300 || dotsPerInch == 600;
    return drawnExactly ? RenderOptions::dotsPerMmFor(dotsPerInch) : 0;
}

LabelPictures::Outcome LabelPictures::write(const QByteArray& job, const QString& jobPath) const {
    Outcome outcome;
    if (jobPath.isEmpty() || LabelLanguage::detect(job) != QStringLiteral("ZPL"))
        return outcome;
    RenderOptions options;
    options.dotsPerMm = m_dotsPerMm;
    // The first label waits for the second: its name tells whether there are several.
    QList<QImage> pending;
    int count = 0;
    qint64 total = 0;
    const auto save = [&](const QImage& image, int number) {
        const QString path = picturePath(jobPath, number);
        if (!savePicture(image, path)) {
            outcome.error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
        outcome.files.append(path);
        return true;
    };
    try {
        const RenderResult result = ZplRenderer::renderEach(job, options, [&](QImage image) {
            total += qint64(image.width()) * image.height();
            if (total > m_maxTotalDots) {
                outcome.error =
                    QStringLiteral("the labels together pass %1 dots").arg(m_maxTotalDots);
                return false;
            }
            ++count;
            if (count == 1) {
                pending.append(std::move(image));
                return true;
            }
            if (count == 2 && !save(pending.takeFirst(), 1))
                return false;
            return save(image, count);
        });
        if (!result.ok()) {
            outcome.error = result.error;
        } else if (outcome.error.isEmpty()) {
            if (count == 0)
                outcome.error = QStringLiteral("no label (^XA … ^XZ) in the job");
            else if (count == 1)
                save(pending.takeFirst(), 0);
        }
    } catch (const std::exception& e) {
        // A job the renderer cannot take (memory, say) leaves the printer running.
        outcome.error = QString::fromLocal8Bit(e.what());
    }
    return outcome;
}
