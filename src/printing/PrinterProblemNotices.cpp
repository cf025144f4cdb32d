// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/PrinterProblemNotices.h"

#include "platform/Notifier.h"
#include "settings/SettingsStore.h"

PrinterProblemNotices::PrinterProblemNotices(Notifier& notifier, const SettingsStore& settings,
                                             std::function<QString(const QString&)> describe,
                                             QObject* parent)
    : QObject(parent), m_notifier(notifier), m_settings(settings), m_describe(std::move(describe)) {
}

void PrinterProblemNotices::notePrinterCondition(const QString& queue,
                                                 const PrinterCondition& condition) {
    if (condition.state == PrinterCondition::State::Unknown)
        return;
    const QString described = m_describe ? m_describe(queue) : QString();
    const QString printer = described.isEmpty() ? queue : described;
    if (condition.isProblem()) {
        // Another problem is news; the same one asked about again is not.
        const QString problem = condition.problemText();
        const auto told = m_told.constFind(queue);
        if (told != m_told.cend() && *told == problem)
            return;
        m_told.insert(queue, problem);
        m_notifier.post(condition.problemSentence(printer), QString());
        return;
    }
    if (m_told.remove(queue) > 0 && m_settings.showJobProblems())
        m_notifier.post(QStringLiteral("'%1' is ready again").arg(printer), QString());
}
