// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/LabelPrinter.h"

#include "platform/Alerts.h"
#include "platform/ShellRunner.h"
#include "platform/SupportFolder.h"
#include "platform/TextRules.h"
#include "printing/LprCommand.h"
#include "printing/ZplExactScale.h"
#include "printing/ZplScale.h"
#include "printing/ZplSetSize.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace {
bool isOneOf(const QString& type, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
        if (TextRules::equalsNoCase(type, QStringView(name)))
            return true;
    }
    return false;
}

// Whole inches only: 2.25 x 1.25 prints as 2 x 1.
qint64 wholeInches(double value) {
    return std::isfinite(value) && std::fabs(value) < 1e6 ? qint64(value) : qint64(0);
}
} // namespace

LabelPrinter::LabelPrinter(const SettingsStore& settings, ShellRunner& shell, Alerts& alerts)
    : m_settings(settings), m_shell(shell), m_alerts(alerts) {}

std::optional<LabelPrinter::Submission> LabelPrinter::print(const QString& path,
                                                            const QString& language,
                                                            const PrintTarget& target,
                                                            const QString& submission) {
    if (!target.printer)
        return std::nullopt;
    if (isOneOf(language, {u"ZPL", u"ZPL2", u"ZPLII"}))
        return printZpl(path, target, submission);
    if (isOneOf(language, {u"EPL", u"EPL2", u"EPLII", u"DPL", u"TSPL", u"CPL"}))
        return submitRaw(target, path, QFileInfo(path).fileName(), submission);
    if (isOneOf(language, {u"PDF"}))
        return printPdf(path, target, submission);
    return std::nullopt;
}

std::optional<LabelPrinter::Submission>
LabelPrinter::printZpl(const QString& path, const PrintTarget& target, const QString& submission) {
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        m_alerts.show(QStringLiteral("File path not vaild: \n\n") +
                      QFileInfo(path).absoluteFilePath());
        return std::nullopt;
    }
    const bool translate = m_settings.translateDpi();
    const bool forceSize = m_settings.forceSize();
    const QString title = QFileInfo(path).fileName();
    if (!translate && !forceSize)
        return submitRaw(target, path, title, submission);
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        m_alerts.show(QStringLiteral("The label could not be read.\n\n") + path +
                      QStringLiteral("\n") + source.errorString());
        return std::nullopt;
    }
    QByteArray text = source.readAll();
    source.close();
    if (translate) {
        text = m_settings.translateExact()
                   ? Zpl::scaleExact(text, m_settings.fromDpi(), m_settings.toDpi())
                   : Zpl::scale(text, m_settings.fromDpi(), m_settings.toDpi());
    }
    if (forceSize && target.size) {
        text = Zpl::setSize(text, target.printer->dotsPerInch(),
                            wholeInches(target.size->widthInches()),
                            wholeInches(target.size->heightInches()));
    }
    const QString spool = writeSpool(text);
    if (spool.isEmpty())
        return std::nullopt;
    return submitRaw(target, spool, title, submission);
}

std::optional<LabelPrinter::Submission>
LabelPrinter::printPdf(const QString& path, const PrintTarget& target, const QString& submission) {
    if (!m_settings.pdfsAllowed())
        return std::nullopt;
    // Without a label size the printer's default media is used.
    const QString media = target.size ? target.size->keyword() : QString();
    if (!m_shell
             .run(LprCommand::pdf(target.printer->queueName(), path, media,
                                  QFileInfo(path).fileName(), submission))
             .succeeded)
        return std::nullopt;
    return Submission{path, true, media};
}

std::optional<LabelPrinter::Submission> LabelPrinter::submitRaw(const PrintTarget& target,
                                                                const QString& path,
                                                                const QString& title,
                                                                const QString& submission) {
    if (!m_shell.run(LprCommand::raw(target.printer->queueName(), path, title, submission))
             .succeeded)
        return std::nullopt;
    return Submission{path, false, {}};
}

QString LabelPrinter::writeSpool(const QByteArray& text) {
    QString folder = m_settings.supportFolder();
    if (folder.isEmpty())
        folder = SupportFolder::defaultPath();
    const QString path = QDir(folder).filePath(QStringLiteral("spool.zpl"));
    QSaveFile spool(path);
    if (!spool.open(QIODevice::WriteOnly) || spool.write(text) != text.size() || !spool.commit()) {
        m_alerts.show(QStringLiteral("The label could not be printed: the spool file could not be "
                                     "written.\n\n") +
                      path + QStringLiteral("\n") + spool.errorString());
        return {};
    }
    return path;
}
