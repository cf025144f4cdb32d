// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/LabelPrinter.h"

#include "platform/Alerts.h"
#include "platform/ShellRunner.h"
#include "platform/SupportFolder.h"
#include "platform/TextRules.h"
#include "printing/LprCommand.h"
#include "printing/ZplForPrinter.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

namespace {
// Compares type without letter case against each given name in turn; an empty list matches
// nothing.
bool isOneOf(const QString& type, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
        if (TextRules::equalsNoCase(type, QStringView(name)))
            return true;
    }
    return false;
}
} // namespace

LabelPrinter::LabelPrinter(const SettingsStore& settings, ShellRunner& shell, Alerts& alerts)
    : m_settings(settings), m_shell(shell), m_alerts(alerts) {}

// Prepares the file, hands it to lpr without waiting and reports through done: the prepared
// submission on success or nothing on failure, together with the alert texts gathered along the
// way.
void LabelPrinter::print(const QString& path, const QString& language, const PrintTarget& target,
                         const QString& submissionId, const QString& title, QObject* context,
                         Done done) {
    std::optional<Submission> submission;
    QStringList problems;
    {
        // Alerts raised while preparing are collected as texts for done; the capture ends at the
        // closing brace, before lpr is started.
        Alerts::Capture capture(m_alerts);
        submission = prepare(path, language, target);
        problems = capture.texts();
    }
    if (!submission) {
        // A failure is reported from the event loop, so done never runs inside print; with no
        // context the application object carries the call, and a context destroyed before the
        // timer fires drops it.
        QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                           [problems, done = std::move(done)] {
                               done({std::nullopt, problems});
                           });
        return;
    }
    const QString queue = target.printer->queueName();
    // The user knows the job by the file's own name, also when spool.zpl is what goes.
    const QString jobTitle = title.isEmpty() ? QFileInfo(path).fileName() : title;
    const QStringList words =
        submission->pdf
            ? LprCommand::pdf(queue, submission->path, submission->media, jobTitle, submissionId)
            : LprCommand::raw(queue, submission->path, jobTitle, submissionId);
    // The submission is copied into the callback, and mutable lets it append lpr's own message to
    // the problems before failure is reported.
    m_shell.start(words, context,
                  [submitted = *submission, problems,
                   done = std::move(done)](const ShellResult& result) mutable {
                      if (result.succeeded) {
                          done({submitted, problems});
                          return;
                      }
                      if (!result.told.isEmpty())
                          problems.append(result.told);
                      done({std::nullopt, problems});
                  });
}

std::optional<LabelPrinter::Submission>
LabelPrinter::prepare(const QString& path, const QString& language, const PrintTarget& target) {
    // With no printer there is nothing to send; no alert is raised, so done gets no problem text
    // for it.
    if (!target.printer)
        return std::nullopt;
    if (isOneOf(language, {u"ZPL", u"ZPL2", u"ZPLII"}))
        return prepareZpl(path, target);
    // These languages go to the printer byte for byte, from the user's own path.
    if (isOneOf(language, {u"EPL", u"EPL2", u"EPLII", u"DPL", u"TSPL", u"CPL"}))
        return Submission{path, false, {}};
    // Without a label size the printer's default media is used.
    if (isOneOf(language, {u"PDF"}) && m_settings.pdfsAllowed())
        return Submission{path, true, target.size ? target.size->keyword() : QString()};
    // An unknown language, or a PDF while PDFs are not allowed, ends here without an alert.
    return std::nullopt;
}

std::optional<LabelPrinter::Submission> LabelPrinter::prepareZpl(const QString& path,
                                                                 const PrintTarget& target) {
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        m_alerts.show(QStringLiteral("File path not vaild: \n\n") +
                      QFileInfo(path).absoluteFilePath());
        return std::nullopt;
    }
    // When the settings ask for no change, the user's file is sent as it is and no spool copy is
    // written.
    if (!Zpl::changesForPrinter(m_settings))
        return Submission{path, false, {}};
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        m_alerts.show(QStringLiteral("The label could not be read.\n\n") + path +
                      QStringLiteral("\n") + source.errorString());
        return std::nullopt;
    }
    const QByteArray text = Zpl::forPrinter(source.readAll(), m_settings, target);
    source.close();
    const QString spool = writeSpool(text);
    if (spool.isEmpty())
        return std::nullopt;
    return Submission{spool, false, {}};
}

// Every rewritten label goes to the same spool.zpl in the support folder, or in the default one
// when none is set, replacing the previous one.
QString LabelPrinter::writeSpool(const QByteArray& text) {
    QString folder = m_settings.supportFolder();
    if (folder.isEmpty())
        folder = SupportFolder::defaultPath();
    const QString path = QDir(folder).filePath(QStringLiteral("spool.zpl"));
    QSaveFile spool(path);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed or
    // short write leaves any earlier spool.zpl untouched.
    if (!spool.open(QIODevice::WriteOnly) || spool.write(text) != text.size() || !spool.commit()) {
        m_alerts.show(QStringLiteral("The label could not be printed: the spool file could not be "
                                     "written.\n\n") +
                      path + QStringLiteral("\n") + spool.errorString());
        return {};
    }
    return path;
}
